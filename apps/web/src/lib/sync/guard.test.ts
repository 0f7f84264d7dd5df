import { MemoryStorage } from '@ombrail/storage';
import { describe, expect, it, vi } from 'vitest';
import { guardStore } from './guard';

const bytes = (n: number) => new Uint8Array([n]);

async function storeWith(entries: [docName: string, projectId: string][]) {
  const storage = new MemoryStorage();
  for (const [index, [docName, projectId]] of entries.entries()) await storage.appendUpdate(docName, bytes(index), { projectId, hlc: `h${index}` });
  return storage;
}

describe('guardStore', () => {
  it('hides refused documents, reports them, and leaves them out of the pending count until the role allows them', async () => {
    const storage = await storeWith([
      ['doc:a', 'p'],
      ['doc:a', 'p'],
      ['doc:b', 'p'],
      ['doc:c', 'p'],
      ['doc:z', ''],
    ]);
    let viewer = true;
    const onHeld = vi.fn();
    const guarded = guardStore(storage, { canPush: (_p, docName) => !viewer || docName === 'doc:c', onHeld });

    // A bounded read whose first entries are all held still fills its page.
    const page = await guarded.outboxEntries({ projectId: 'p', limit: 1 });
    expect(page.map((entry) => entry.docName)).toEqual(['doc:c']);
    expect(onHeld).toHaveBeenLastCalledWith('p', ['doc:a', 'doc:b']);
    expect(await guarded.outboxSize()).toBe(2);
    // Entries without a project pass whatever the role.
    expect((await guarded.outboxEntries({ projectId: '' })).map((entry) => entry.docName)).toEqual(['doc:z']);

    viewer = false;
    expect(await guarded.outboxSize()).toBe(5);
    expect(await guarded.outboxEntries({ projectId: 'p' })).toHaveLength(4);
    expect(onHeld).toHaveBeenLastCalledWith('p', []);
  });

  it('walks a project’s outbox page by page: each permitted entry once, held documents reported as found, the whole account at the end', async () => {
    const storage = await storeWith([
      ['doc:a', 'p'],
      ['doc:c', 'p'],
      ['doc:a', 'p'],
      ['doc:c', 'p'],
      ['doc:b', 'p'],
      ['doc:c', 'p'],
    ]);
    let viewer = true;
    const onHeld = vi.fn();
    const guarded = guardStore(storage, { canPush: (_p, docName) => !viewer || docName === 'doc:c', onHeld });
    const walk = async () => {
      const pages: string[][] = [];
      let after: string | undefined;
      for (;;) {
        const page = await guarded.outboxEntries({ projectId: 'p', limit: 2, after });
        if (page.length === 0) return pages;
        pages.push(page.map((entry) => entry.docName));
        after = page.at(-1)!.id;
      }
    };

    expect(await walk()).toEqual([['doc:c'], ['doc:c'], ['doc:c']]);
    expect(onHeld.mock.calls).toEqual([
      ['p', ['doc:a']],
      ['p', ['doc:a', 'doc:b']],
      ['p', ['doc:a', 'doc:b']],
    ]);
    expect(await guarded.outboxSize()).toBe(3);

    viewer = false;
    expect((await walk()).flat()).toHaveLength(6);
    expect(onHeld).toHaveBeenLastCalledWith('p', []);
    expect(await guarded.outboxSize()).toBe(6);
  });
});
