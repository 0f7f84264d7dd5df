import { describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { SyncBases } from './bases';
import { MemoryStore } from './engine.fixture';

/** A text of `length` characters and each later change to it, as updates. */
function text(length: number) {
  const doc = new Y.Doc();
  doc.getText('t').insert(0, 'x'.repeat(length));
  const state = Y.encodeStateAsUpdate(doc);
  const type = (chars: string) => {
    const before = Y.encodeStateVector(doc);
    doc.getText('t').insert(doc.getText('t').length, chars);
    return Y.encodeStateAsUpdate(doc, before);
  };
  return { doc, state, type };
}

const textOf = (update: Uint8Array | null) => {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, update!);
  return doc.getText('t').toString();
};

describe('common bases in memory', () => {
  it('keeps the bases it can hold, least recently used out first, and reads an evicted one from the store again', async () => {
    const store = new MemoryStore();
    const [a, b] = [text(3000), text(3000)];
    // Room for one of the two texts only.
    const bases = new SyncBases(store, undefined, 4000);
    const reads = vi.spyOn(store, 'getBase');
    await bases.write('p', 'doc:a', a.state);
    await bases.write('p', 'doc:b', b.state);
    await bases.advance('p', 'doc:b', [b.type('!')], async () => b.state);
    expect(reads).not.toHaveBeenCalled();
    await bases.advance('p', 'doc:a', [a.type('?')], async () => a.state);
    expect(reads).toHaveBeenCalledTimes(1);
    expect(textOf(await bases.read('p', 'doc:a'))).toBe(a.doc.getText('t').toString());
    expect(textOf(await store.getBase('doc:a'))).toBe(a.doc.getText('t').toString());
  });

  it('takes the current state when the store lost the base behind it, never a change alone', async () => {
    const store = new MemoryStore();
    const a = text(100);
    const bases = new SyncBases(store);
    await bases.write('p', 'doc:a', a.state);
    store.bases.delete('doc:a');
    const change = a.type('!');
    await bases.advance('p', 'doc:a', [change], async () => Y.encodeStateAsUpdate(a.doc));
    expect(textOf(await store.getBase('doc:a'))).toBe('x'.repeat(100) + '!');
  });

  it('forgets a project’s bases: the next reading is the store’s', async () => {
    const store = new MemoryStore();
    const [a, b] = [text(10), text(20)];
    const bases = new SyncBases(store);
    await bases.write('p', 'doc:a', a.state);
    await bases.write('q', 'doc:b', b.state);
    // Rewritten outside the engine, as a project removed and taken again would be.
    await store.setBase('doc:a', text(5).state);
    await store.setBase('doc:b', text(5).state);
    bases.forgetProject('p');
    expect(textOf(await bases.read('p', 'doc:a'))).toBe('xxxxx');
    expect(textOf(await bases.read('q', 'doc:b'))).toBe('x'.repeat(20));
  });
});
