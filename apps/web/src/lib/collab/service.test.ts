import { ApiError, type WirePresenceEntry, type WireReadLink } from '@ombrail/api-client';
import { contentOf, createPresenceSession, nodeFromJson, ProjectStructure, type AuthorFinding, type PresenceSessionOptions } from '@ombrail/core';
import type { ProjectRecord } from '@ombrail/storage';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { AUTHORS_KEY, CollabService, EDITION_AUTO_MS, EDITION_KEY, type CollabClient, type CollabServiceDeps } from './service';

const card = (members: ProjectRecord['members']): ProjectRecord =>
  ({ id: 'p1', title: 'Roman', role: 'owner', members }) as ProjectRecord;
const OWNER = { id: 'u1', name: 'Ana', role: 'owner' as const, color: 'presence-2' };

function entry(user: string, device: string, seenAt: string): WirePresenceEntry {
  return { user: { id: user, name: user, role: 'coauthor', color: 'presence-3' }, device_id: device, doc_name: null, awareness: null, typing: false, last_seen_at: seenAt };
}

/** A project of `scenes` scenes whose texts are stored states. */
function novel(scenes: number) {
  const doc = new Y.Doc();
  const structure = ProjectStructure.create(doc, { title: 'Roman', type: 'blank', language: 'fr' });
  const texts = new Map<string, Uint8Array>();
  const root = structure.roots().manuscript;
  for (let i = 0; i < scenes; i += 1) {
    const id = structure.addNode({ type: 'scene', title: `S${i}`, position: { parentId: root } });
    const scene = new Y.Doc();
    contentOf(scene).insert(0, [nodeFromJson({ type: 'paragraph', content: [{ type: 'text', text: `scène ${i}` }] })]);
    texts.set(structure.node(id)!.docId!, Y.encodeStateAsUpdate(scene));
  }
  return { doc, texts };
}

function setup(overrides: Partial<CollabServiceDeps> & { client?: CollabClient | null; project?: ReturnType<typeof novel>; holdCard?: boolean } = {}) {
  const settings = new Map<string, unknown>();
  const setSetting = vi.fn(async (key: string, value: unknown) => {
    settings.set(key, structuredClone(value));
  });
  let releaseCard: () => void = () => undefined;
  const cardRead = overrides.holdCard ? new Promise<void>((resolve) => (releaseCard = resolve)) : Promise.resolve();
  const project = overrides.project ?? novel(2);
  const live = { docs: 0, peak: 0 };
  const sessions: ReturnType<typeof createPresenceSession>[] = [];
  const links: WireReadLink[] = [{ id: 'l1', allow_comments: false, expires_at: null, views: 0, revoked_at: null, suspended_at: null }];
  const client: CollabClient = {
    heartbeat: vi.fn(async () => [entry('u2', 'a', '2026-12-14T10:00:00Z')]),
    presence: vi.fn(async () => []),
    publishEdition: vi.fn(async () => ({ published_at: '2026-12-14T10:00:00Z', words: 4 })),
    listReadLinks: vi.fn(async () => links),
  };
  const deps: CollabServiceDeps = {
    userId: 'u1',
    storage: {
      getProject: async () => {
        await cardRead;
        return card([OWNER]);
      },
      getSetting: async <T,>(key: string) => settings.get(key) as T,
      setSetting,
    },
    api: overrides.client === undefined ? client : overrides.client,
    sync: { setCollabActive: vi.fn(), noteLocalEdit: vi.fn() },
    now: Date.now,
    onError: vi.fn(),
    roleOf: () => 'owner',
    readStructure: async () => ({ doc: project.doc, release: vi.fn() }),
    readText: async (docId) => project.texts.get(docId) ?? null,
    discardLocal: vi.fn(async () => undefined),
    tabs: { locks: null, channel: null },
    isVisible: () => true,
    isOnline: () => true,
    onVisibilityChange: () => () => undefined,
    idle: (run) => run(),
    createSession: (options: PresenceSessionOptions) => {
      const session = createPresenceSession(options);
      sessions.push(session);
      return session;
    },
    ...overrides,
  };
  const service = new CollabService(deps);
  services.push(service);
  return { service, deps, client, settings, setSetting, releaseCard, sessions, links, live };
}

const services: CollabService[] = [];
beforeEach(() => {
  vi.useFakeTimers({ now: Date.parse('2026-12-14T10:00:00Z') });
});
afterEach(() => {
  for (const service of services.splice(0)) service.close();
  vi.useRealTimers();
});

describe('CollabService presence', () => {
  it('runs while any holder holds it; a release function counts once', async () => {
    const { service, client, releaseCard } = setup({ holdCard: true });
    const first = service.acquirePresence('p1');
    const second = service.acquirePresence('p1');
    releaseCard();
    await vi.advanceTimersByTimeAsync(0);
    expect(service.presence('p1').others.map((other) => other.user.id)).toEqual(['u2']);
    expect(service.presence('p1').active).toBe(true);
    first();
    first();
    expect(service.presence('p1').session).not.toBeNull();
    second();
    expect(service.presence('p1')).toEqual({ others: [], active: false, session: null });
    const calls = vi.mocked(client.heartbeat!).mock.calls.length;
    await vi.advanceTimersByTimeAsync(20_000);
    expect(vi.mocked(client.heartbeat!).mock.calls.length).toBe(calls);
  });

  it.each([
    { name: 'released before the card is read', client: undefined, release: true },
    { name: 'local mode', client: null, release: false },
  ])('creates no session and sends nothing: $name', async ({ client, release }) => {
    const { service, releaseCard, sessions, deps } = setup({ client, holdCard: true });
    const done = service.acquirePresence('p1');
    if (release) done();
    releaseCard();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(sessions).toEqual([]);
    expect(service.presence('p1')).toEqual({ others: [], active: false, session: null });
    expect(deps.sync.setCollabActive).not.toHaveBeenCalled();
  });

  it('redraws nothing for a heartbeat that brings nothing new, and follows one that does', async () => {
    const { service, client } = setup();
    vi.mocked(client.heartbeat!).mockResolvedValue([]);
    service.acquirePresence('p1');
    await vi.advanceTimersByTimeAsync(0);
    const quiet = service.presence('p1');
    const listener = vi.fn();
    service.subscribe(listener);
    // The warm-up cadence: a beat every two seconds, each answering the same empty list.
    await vi.advanceTimersByTimeAsync(10_000);
    expect(vi.mocked(client.heartbeat!).mock.calls.length).toBeGreaterThan(3);
    expect(listener).not.toHaveBeenCalled();
    expect(service.presence('p1')).toBe(quiet);
    vi.mocked(client.heartbeat!).mockResolvedValue([entry('u2', 'a', '2026-12-14T10:00:20Z')]);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(listener).toHaveBeenCalled();
    expect(service.presence('p1').others.map((other) => other.user.id)).toEqual(['u2']);
  });

  it('shows one device per member, the one seen last', async () => {
    const { service, client, releaseCard } = setup();
    vi.mocked(client.heartbeat!).mockResolvedValue([
      entry('u2', 'a', '2026-12-14T09:59:58Z'),
      entry('u3', 'a', '2026-12-14T09:59:50Z'),
      entry('u2', 'b', '2026-12-14T09:59:59Z'),
    ]);
    service.acquirePresence('p1');
    releaseCard();
    await vi.advanceTimersByTimeAsync(0);
    expect(service.presence('p1').others.map((other) => `${other.user.id}/${other.deviceId}`)).toEqual(['u2/b', 'u3/a']);
  });

  it.each([
    { name: 'on the card', members: [OWNER], self: { id: 'u1', name: 'Ana', color: 'presence-2' } },
    { name: 'absent from the card', members: [{ ...OWNER, id: 'u9' }], self: { id: 'u1', name: '', color: 'presence-1' } },
  ])('declares its own identity $name', async ({ members, self }) => {
    const created: PresenceSessionOptions[] = [];
    const { service } = setup({
      storage: { getProject: async () => card(members), getSetting: async () => undefined, setSetting: async () => undefined },
      createSession: (options) => {
        created.push(options);
        return createPresenceSession(options);
      },
    });
    service.acquirePresence('p1');
    await vi.advanceTimersByTimeAsync(0);
    expect(created).toEqual([{ projectId: 'p1', self }]);
  });
});

const finding = (id: string, check: AuthorFinding['check'] = 'verified'): AuthorFinding => ({ kind: 'thread', id, declaredId: 'u2', actualId: 'u2', check });

describe('CollabService author ledger', () => {
  it('writes a burst of findings at most twice, and unknown checks never', async () => {
    const { service, setSetting, settings } = setup();
    service.recordFindings('p1', [finding('x', 'unknown')]);
    await vi.advanceTimersByTimeAsync(0);
    expect(setSetting).not.toHaveBeenCalled();
    for (let i = 0; i < 200; i += 1) service.recordFindings('p1', [finding(`t${i}`)]);
    await vi.advanceTimersByTimeAsync(0);
    expect(setSetting.mock.calls.length).toBeLessThanOrEqual(2);
    expect((settings.get(AUTHORS_KEY('p1')) as AuthorFinding[]).map((item) => item.id)).toHaveLength(200);
    expect(service.authors('p1').version).toBe(200);
  });

  it('puts the findings recorded before loading after the stored ones', async () => {
    const { service, settings } = setup();
    settings.set(AUTHORS_KEY('p1'), [finding('old'), finding('both')]);
    service.recordFindings('p1', [{ ...finding('both'), actualId: 'u3', check: 'mismatch' }, finding('new')]);
    await vi.advanceTimersByTimeAsync(0);
    const { ledger, version } = service.authors('p1');
    expect(ledger.entries().map((item) => item.id)).toEqual(['old', 'both', 'new']);
    expect(ledger.get('both')!.check).toBe('verified');
    expect(version).toBe(2);
  });
});

describe('CollabService unsent changes', () => {
  it('lists held and refused names until the role changes or they are discarded', async () => {
    const { service, deps } = setup();
    const listener = vi.fn();
    service.subscribe(listener);
    service.setHeld('p1', ['doc:b']);
    service.setRefused('p1', 'doc:a');
    service.setRefused('p1', 'doc:a');
    service.setHeld('p1', ['doc:b']);
    expect(listener).toHaveBeenCalledTimes(2);
    const list = service.unsent('p1');
    expect(list).toEqual(['doc:a', 'doc:b']);
    expect(service.unsent('p1')).toBe(list);
    service.roleChanged('p1');
    expect(service.unsent('p1')).toEqual(['doc:b']);
    await service.discard('p1', 'doc:b');
    expect(deps.discardLocal).toHaveBeenCalledWith('p1', 'doc:b');
    expect(service.unsent('p1')).toBe(service.unsent('p2'));
    expect(service.unsent('p1')).toEqual([]);
  });

  it('notifies the unread count only when it changes', () => {
    const { service } = setup();
    const listener = vi.fn();
    service.subscribe(listener);
    expect(service.unread()).toBeUndefined();
    service.setUnread(0);
    service.setUnread(0);
    service.setUnread(3);
    expect(listener).toHaveBeenCalledTimes(2);
    expect(service.unread()).toBe(3);
  });
});

describe('CollabService reading edition', () => {
  it.each([
    { name: 'no live read link', links: (l: WireReadLink[]) => l.splice(0, 1, { ...l[0]!, revoked_at: '2026-12-01T00:00:00Z' }), online: true },
    { name: 'offline', links: () => undefined, online: false },
  ])('an automatic publication sends nothing with $name', async ({ links, online }) => {
    const context = setup({ isOnline: () => online });
    links(context.links);
    expect(await context.service.publishEdition('p1', { auto: true })).toBeUndefined();
    expect(context.client.publishEdition).not.toHaveBeenCalled();
  });

  it('skips an unchanged edition automatically, publishes it when asked, and stores the fingerprint', async () => {
    const { service, client, settings } = setup();
    const info = await service.publishEdition('p1', { auto: true });
    expect(info).toEqual({ published_at: '2026-12-14T10:00:00Z', words: 4 });
    const fingerprint = settings.get(EDITION_KEY('p1'));
    expect(fingerprint).toMatch(/^[0-9a-f]{64}$/);
    service.contentChanged('p1', 'comments:x'); // comments are not in the edition: still clean
    expect(await service.publishEdition('p1', { auto: true })).toBeUndefined();
    service.contentChanged('p1', 'doc:x');
    expect(await service.publishEdition('p1', { auto: true })).toBeUndefined(); // same fingerprint
    expect(client.publishEdition).toHaveBeenCalledTimes(1);
    expect(await service.publishEdition('p1')).toEqual(info);
    expect(client.publishEdition).toHaveBeenCalledTimes(2);
  });

  it('a text changed during the build leaves the project to build again', async () => {
    const project = novel(2);
    let typed = false;
    const context = setup({
      project,
      readText: async (docId) => {
        if (!typed) context.service.localEdit('p1', 'doc:x'); // a keystroke while the edition is built
        typed = true;
        return project.texts.get(docId) ?? null;
      },
    });
    await context.service.publishEdition('p1', { auto: true });
    vi.mocked(context.client.listReadLinks!).mockClear();
    await context.service.publishEdition('p1', { auto: true });
    expect(context.client.listReadLinks).toHaveBeenCalledTimes(1); // not clean: checked and built again
    expect(context.deps.sync.noteLocalEdit).toHaveBeenCalledTimes(1);
  });

  it('keeps at most one scene document alive while building', async () => {
    const project = novel(5);
    let alive = 0;
    let peak = 0;
    const original = Y.Doc.prototype.destroy;
    const { service } = setup({
      project,
      readText: async (docId) => {
        alive += 1;
        peak = Math.max(peak, alive);
        return project.texts.get(docId) ?? null;
      },
    });
    const spy = vi.spyOn(Y.Doc.prototype, 'destroy').mockImplementation(function (this: Y.Doc) {
      if (this !== project.doc) alive -= 1;
      original.call(this);
    });
    const listeners = () => (project.doc as unknown as { _observers: Map<string, Set<unknown>> })._observers.get('beforeObserverCalls')?.size ?? 0;
    const before = listeners();
    const edition = await service.buildEdition('p1');
    spy.mockRestore();
    expect(edition.chapters.flatMap((chapter) => chapter.scenes)).toHaveLength(5);
    expect(edition.author).toBe('Ana');
    expect(peak).toBe(1);
    expect(alive).toBe(0);
    // Nothing of the build stays listening to the live project.
    expect(listeners()).toBe(before);
  });

  it.each([
    { name: 'without a client able to publish', deps: { client: null }, message: 'Synchronisation indisponible' },
    { name: 'for a project not on the device', deps: { readStructure: async () => null }, message: 'Projet introuvable sur cet appareil : p1' },
  ])('fails $name', async ({ deps, message }) => {
    const { service } = setup(deps);
    await expect(service.publishEdition('p1')).rejects.toThrow(message);
  });

  it('publishes in the background every ten minutes while presence runs, network loss silent', async () => {
    const { service, client, releaseCard, deps } = setup();
    vi.mocked(client.publishEdition!).mockRejectedValueOnce(new ApiError({ status: 0, code: 'network_error' }));
    service.acquirePresence('p1');
    releaseCard();
    await vi.advanceTimersByTimeAsync(EDITION_AUTO_MS);
    await vi.waitFor(() => expect(client.publishEdition).toHaveBeenCalledTimes(1), { interval: 1 });
    await vi.advanceTimersByTimeAsync(EDITION_AUTO_MS - 100);
    await vi.waitFor(() => expect(client.publishEdition).toHaveBeenCalledTimes(2), { interval: 1 });
    expect(deps.onError).not.toHaveBeenCalled();
  });
});
