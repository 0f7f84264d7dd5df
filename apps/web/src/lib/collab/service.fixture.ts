// A collaboration service with nothing behind it (no server, no project on
// the device, the owner's rights), for the tests and test pages that need a
// real one only for what it counts and tells.
import { CollabService, type CollabServiceDeps } from './service';

export function idleCollabService(overrides: Partial<CollabServiceDeps> = {}): CollabService {
  return new CollabService({
    userId: 'u1',
    storage: { getProject: async () => undefined, getSetting: async () => undefined, setSetting: async () => undefined },
    api: null,
    sync: { setCollabActive: () => undefined, noteLocalEdit: () => undefined },
    now: Date.now,
    onError: () => undefined,
    roleOf: () => 'owner',
    readStructure: async () => null,
    readText: async () => null,
    discardLocal: async () => undefined,
    ...overrides,
  });
}
