import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { Store } from './store';

interface Note {
  id: string;
  owner: string;
  read: boolean | null;
  data?: Buffer;
}

describe('store', () => {
  it('keeps all of a transaction or, when it throws, none of it', () => {
    const store = new Store();
    const notes = store.table<Note>('notes', { key: 'id', columns: { owner: 'TEXT' } });
    store.transaction(() => notes.put({ id: 'n1', owner: 'a', read: false }));
    expect(() =>
      store.transaction(() => {
        notes.put({ id: 'n2', owner: 'a', read: false });
        notes.delete('n1');
        throw new Error('handler failed');
      }),
    ).toThrow('handler failed');
    expect(notes.all()).toEqual([{ id: 'n1', owner: 'a', read: false }]);
    store.close();
  });

  it('finds rows by columns added after they were kept, keeps blobs as bytes and order on replace', () => {
    const folder = mkdtempSync(join(tmpdir(), 'ombrail-store-'));
    try {
      let store = new Store(folder);
      const before = store.table<Note>('notes', { key: 'id', blob: 'data' });
      before.put({ id: 'n1', owner: 'a', read: null, data: Buffer.from([0, 255]) });
      before.put({ id: 'n2', owner: 'b', read: true });
      before.put({ id: 'n1', owner: 'a', read: false, data: Buffer.from([1]) });
      store.close();

      store = new Store(folder);
      const notes = store.table<Note>('notes', { key: 'id', columns: { owner: 'TEXT', read: 'INTEGER' }, blob: 'data' });
      expect(notes.all().map((note) => note.id)).toEqual(['n1', 'n2']);
      expect(notes.where({ owner: 'a' })).toEqual([{ id: 'n1', owner: 'a', read: false, data: Buffer.from([1]) }]);
      expect(notes.where({ read: true }).map((note) => note.id)).toEqual(['n2']);
      expect(() => notes.where({ id: 'n1' })).toThrow('no column');
      expect(store.integrityCheck()).toBe('ok');
      store.close();
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
