// A long offline session: tens of thousands of keystrokes waiting in the
// outbox go out together, reach another device whole, and none is dropped
// when the way back fails.
import { contentOf, plainText } from '@ombrail/core';
import { MemoryStorage } from '@ombrail/storage';
import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { DOC, PROJECT, device, docFrom, fingerprint, server, shared } from './sync-world';

const EDITS = 20_000;

/** The character of keystroke `index`: a run that shows any reordering or loss. */
const key = (index: number) => 'abcdefghijklmnopqrstuvwxyz'[(index * 7 + Math.floor(index / 26)) % 26]!;

describe('a long offline session', () => {
  it('leaves the outbox whole, reaches the other device in order, and keeps every unaccepted entry when the answer or the store fails', async () => {
    const on = await server();
    let loseAnswers = false;
    const lossy: typeof fetch = async (input, init) => {
      const answer = await fetch(input, init);
      // The server took the push, but its answer never comes back.
      if (loseAnswers && String(input).includes('/sync/push')) throw new TypeError('fetch failed');
      return answer;
    };
    // The store fails once half way through acknowledging what the server took.
    // Entries leave by id or by runs of write numbers: both ways count.
    const storage = new MemoryStorage();
    const byIds = storage.ackOutbox.bind(storage);
    const byRun = storage.ackOutboxRun.bind(storage);
    let acks = 0;
    let failAck = false;
    const failing = () => {
      acks += 1;
      if (failAck && acks === 2) throw new Error('disque plein');
    };
    storage.ackOutbox = async (ids) => {
      failing();
      return byIds(ids);
    };
    storage.ackOutboxRun = async (run) => {
      failing();
      return byRun(run);
    };
    const a = await device(on, { name: 'Bureau', fetch: lossy, storage });
    const b = await device(on, { name: 'Portable' });
    await shared(on, a, b);
    const start = 'Il pleuvait.'.length;
    a.engine.setOnline(false);
    let typed = '';
    for (let index = 0; index < EDITS; index += 1) {
      const char = key(index);
      await a.edit(PROJECT, DOC, (doc) => ((contentOf(doc).get(0) as Y.XmlElement).get(0) as Y.XmlText).insert(start + typed.length, char));
      typed += char;
    }
    const pending = await a.storage.outboxSize();
    expect(pending).toBeGreaterThanOrEqual(EDITS);

    a.engine.setOnline(true);
    loseAnswers = true;
    await a.engine.syncNow();
    expect(a.engine.state().status).toBe('offline');
    expect(await a.storage.outboxSize()).toBe(pending);

    loseAnswers = false;
    failAck = true;
    acks = 0;
    await a.engine.syncNow();
    expect(a.engine.state().status).not.toBe('synced');
    const left = await a.storage.outboxSize();
    expect(left).toBeGreaterThan(0);
    expect(left).toBeLessThan(pending);

    await a.engine.syncNow();
    expect(a.engine.state().status).toBe('synced');
    expect(await a.storage.outboxSize()).toBe(0);

    await b.engine.syncNow();
    const expected = `Il pleuvait.${typed}`;
    expect(plainText(await b.doc(PROJECT, DOC)).trim()).toBe(expected);
    expect(fingerprint(await b.doc(PROJECT, DOC))).toEqual(fingerprint(await a.doc(PROJECT, DOC)));
    expect(fingerprint(docFrom(on.docState(DOC)))).toEqual(fingerprint(await a.doc(PROJECT, DOC)));
  }, 120_000);
});

describe('a device far behind', () => {
  it("receives another device's keystrokes merged, and the same text", async () => {
    const on = await server();
    let items = 0;
    const counting: typeof fetch = async (input, init) => {
      const answer = await fetch(input, init);
      if (String(input).includes('/sync/pull')) items += ((await answer.clone().json()) as { data: { updates: unknown[] } }).data.updates.length;
      return answer;
    };
    const a = await device(on, { name: 'Bureau' });
    const b = await device(on, { name: 'Portable', fetch: counting });
    await shared(on, a, b);
    const start = 'Il pleuvait.'.length;
    for (let index = 0; index < 40; index += 1) {
      await a.edit(PROJECT, DOC, (doc) => ((contentOf(doc).get(0) as Y.XmlElement).get(0) as Y.XmlText).insert(start + index, key(index)));
      await a.engine.syncNow();
    }
    items = 0;
    await b.engine.syncNow();
    expect(items).toBe(1);
    expect(fingerprint(await b.doc(PROJECT, DOC))).toEqual(fingerprint(await a.doc(PROJECT, DOC)));
  });
});
