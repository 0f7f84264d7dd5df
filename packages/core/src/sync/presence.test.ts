import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { Awareness, encodeAwarenessUpdate } from 'y-protocols/awareness';
import { base64ToBytes } from '../shared/base64';
import {
  PRESENCE_STATE_MAX_BYTES,
  createPresenceSession,
  decodeAwarenessUpdate,
  encodeAwarenessEntries,
  presenceColorFor,
  type MemberBrief,
  type PresenceEntry,
  type PresenceSession,
} from './presence';

const VECTOR = Uint8Array.from([0x01, 0xac, 0x02, 0x02, 0x04, 0x6e, 0x75, 0x6c, 0x6c]);

describe('awareness codec', () => {
  it('reads and writes the reference bytes', () => {
    expect(decodeAwarenessUpdate(VECTOR)).toEqual([{ clientID: 300, clock: 2, state: null }]);
    expect(encodeAwarenessEntries([{ clientID: 300, clock: 2, state: null }])).toEqual(VECTOR);
    expect(decodeAwarenessUpdate(Uint8Array.from([...VECTOR, 7, 7]))).toHaveLength(1);
  });

  it.each([
    ['a truncated state', VECTOR.subarray(0, 8)],
    ['a truncated integer', Uint8Array.from([0x01, 0xac])],
    ['an integer of nine bytes', Uint8Array.from([0x01, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01])],
    ['nothing', new Uint8Array()],
  ])('refuses %s', (_name, bytes) => {
    expect(() => decodeAwarenessUpdate(bytes)).toThrow('invalid_awareness');
  });

  it('reads what y-protocols writes, large numbers included', () => {
    const doc = new Y.Doc();
    doc.clientID = 2 ** 32 - 1;
    const awareness = new Awareness(doc);
    awareness.setLocalState({ user: { id: 'é' } });
    expect(decodeAwarenessUpdate(encodeAwarenessUpdate(awareness, [doc.clientID]))).toEqual([{ clientID: 2 ** 32 - 1, clock: 1, state: { user: { id: 'é' } } }]);
    awareness.destroy();
  });
});

it.each([
  [0, 'presence-1'],
  [3, 'presence-1'],
  [4, 'presence-2'],
  [-1, 'presence-3'],
  [2.9, 'presence-3'],
])('presenceColorFor(%d) is %s', (rank, color) => {
  expect(presenceColorFor(rank)).toBe(color);
});

describe('presence session', () => {
  const me = { id: 'me', name: 'Moi', color: 'presence-1' as const };
  const anne: MemberBrief = { id: 'anne', name: 'Anne', role: 'coauthor', color: 'presence-2' };
  const sessions: PresenceSession[] = [];
  const open = () => {
    const session = createPresenceSession({ projectId: 'p', self: me });
    sessions.push(session);
    return session;
  };
  afterEach(() => sessions.splice(0).forEach((s) => s.destroy()));

  const entry = (user: MemberBrief, deviceId: string, states: { clientID: number; clock: number; state: unknown }[], docName = 'doc:a'): PresenceEntry => ({
    user,
    deviceId,
    docName,
    awareness: encodeAwarenessEntries(states),
    typing: false,
    lastSeenAt: 0,
  });
  const cursor = { anchor: { type: { client: 1, clock: 0 }, assoc: 0 }, head: { tname: 'content', assoc: -1 } };

  it('sends the local caret of the active scene, typing once after a keystroke', () => {
    const session = open();
    const awareness = session.awarenessFor('doc:a', new Y.Doc());
    session.setActiveDoc('doc:a');
    session.noteTyping();
    const beat = session.heartbeat();
    expect(beat).toMatchObject({ docName: 'doc:a', typing: true });
    expect(decodeAwarenessUpdate(base64ToBytes(beat.awareness!))[0]).toMatchObject({ clientID: awareness.clientID, state: { user: me } });
    expect(session.heartbeat().typing).toBe(false);
    session.setActiveDoc(null);
    expect(awareness.getLocalState()).toBeNull();
    expect(session.heartbeat()).toEqual({ docName: null, awareness: null, typing: false });
  });

  it('sends no awareness for a state over the limit', () => {
    const session = open();
    const awareness = session.awarenessFor('doc:a', new Y.Doc());
    session.setActiveDoc('doc:a');
    const sized = (n: number) => {
      awareness.setLocalState({ user: { ...me, name: 'x'.repeat(n) } });
      return encodeAwarenessUpdate(awareness, [awareness.clientID]).byteLength;
    };
    let fill = PRESENCE_STATE_MAX_BYTES - sized(0);
    while (sized(fill) > PRESENCE_STATE_MAX_BYTES + 1) fill--;
    while (sized(fill) < PRESENCE_STATE_MAX_BYTES + 1) fill++;
    expect(sized(fill)).toBe(PRESENCE_STATE_MAX_BYTES + 1);
    expect(session.heartbeat()).toEqual({ docName: 'doc:a', awareness: null, typing: false });
    sized(fill - 1);
    expect(session.heartbeat().awareness).not.toBeNull();
  });

  it('keeps trusted remote states under the server identity and a valid caret only', () => {
    const session = open();
    const awareness = session.awarenessFor('doc:a', new Y.Doc());
    const calls: number[] = [];
    session.subscribe(() => calls.push(1));
    session.applyRemote([
      entry(anne, 'd1', [
        { clientID: 10, clock: 1, state: { user: { id: 'anne', name: 'Forged', color: 'presence-3' }, cursor } },
        { clientID: 11, clock: 1, state: { user: { id: 'bob' } } },
        { clientID: awareness.clientID, clock: 9, state: { user: { id: 'anne' } } },
        { clientID: 12, clock: 1, state: { user: { id: 'anne' }, cursor: { anchor: { type: { client: 'x' } }, head: {} } } },
      ]),
      entry({ ...anne, id: 'anne' }, 'd2', [{ clientID: 10, clock: 5, state: { user: { id: 'anne' } } }]),
    ]);
    expect(awareness.getStates().get(10)).toEqual({ user: { id: 'anne', name: 'Anne', color: 'presence-2' }, cursor });
    expect(awareness.getStates().has(11)).toBe(false);
    expect(awareness.getStates().get(12)).toEqual({ user: { id: 'anne', name: 'Anne', color: 'presence-2' }, cursor: null });
    expect(awareness.getLocalState()).toEqual({ user: me });
    expect(calls).toHaveLength(1);
    expect(session.isActive()).toBe(true);
  });

  it('removes a device that left and shows it again when it comes back with the same clock', () => {
    const session = open();
    const awareness = session.awarenessFor('doc:a', new Y.Doc());
    const anneHere = entry(anne, 'd1', [{ clientID: 10, clock: 1, state: { user: { id: 'anne' } } }]);
    session.applyRemote([anneHere]);
    session.applyRemote([]);
    expect(awareness.getStates().has(10)).toBe(false);
    session.applyRemote([anneHere]);
    expect(awareness.getStates().has(10)).toBe(true);
  });

  it('skips undecodable bytes in silence and is active only with another member', () => {
    const session = open();
    session.awarenessFor('doc:a', new Y.Doc());
    const own = { ...entry({ ...anne, id: 'me' }, 'laptop', []), awareness: VECTOR.subarray(0, 3) };
    expect(() => session.applyRemote([own])).not.toThrow();
    expect(session.isActive()).toBe(false);
    expect(session.others()).toHaveLength(1);
  });
});
