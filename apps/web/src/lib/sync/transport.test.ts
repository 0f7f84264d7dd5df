import type { WirePull } from '@ombrail/api-client';
import { bytesToBase64 } from '@ombrail/core';
import { describe, expect, it } from 'vitest';
import { authorOf, createSyncTransport, summaryInputToWire, type SyncClient } from './transport';

describe('sync transport', () => {
  it('remembers the sender of each pulled buffer, not of equal bytes', async () => {
    const page: WirePull = {
      updates: [
        { seq: 1, name: 'doc:d', data: bytesToBase64(new Uint8Array([1, 2])), hlc: 'h1', device_id: null, device_name: null, user_id: 'u1' },
        { seq: 2, name: 'doc:d', data: bytesToBase64(new Uint8Array([3])), hlc: 'h2', device_id: 'd', device_name: 'Poste' },
      ],
      snapshots: [{ name: 'doc:d', data: bytesToBase64(new Uint8Array([1, 2])), seq: 1 }],
      next: 2,
      has_more: false,
    };
    const transport = createSyncTransport({ syncPull: async () => page } as unknown as SyncClient);
    const pulled = await transport.pull('p', 0, null);
    expect(authorOf(pulled.updates[0]!.data)).toBe('u1');
    expect(authorOf(new Uint8Array(pulled.updates[0]!.data))).toBeNull();
    expect(authorOf(pulled.updates[1]!.data)).toBeNull();
    expect(pulled.updates[1]!.userId).toBeNull();
    expect(authorOf(pulled.snapshots[0]!.data)).toBeNull();
    expect(pulled).toMatchObject({ nextSnapshot: null, compact: [], snapshots: [{ hlc: null }] });
  });

  it('writes only the fields of a partial put, times as ISO text', () => {
    expect(summaryInputToWire({ id: 'p', coverTone: 'sage', trashedAt: 0, wordGoal: null })).toEqual({
      cover_tone: 'sage',
      trashed_at: '1970-01-01T00:00:00.000Z',
      word_goal: null,
    });
  });
});
