import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { contentOf, nodeFromJson, plainText, readBlocks, setBlock } from './blocks';
import {
  applyConflictChoice,
  parseBlockKey,
  readStructure,
  resolveDivergence,
  writeStructureBlock,
  type DivergenceInput,
  type DivergenceKind,
} from './divergence';
import { deterministicIds } from './helpers';
import type { ConflictStrategy, PmNodeJson, StoredConflict } from './types';

const para = (text: string): PmNodeJson => ({ type: 'paragraph', content: [{ type: 'text', text }] });
const STAMP_A = '0loyw3v28-0000-a';
const STAMP_B = '0loyw3v29-0000-b';

/** A device that starts from `base` and records its own updates. */
function device(clientID: number, base: Uint8Array) {
  const doc = new Y.Doc();
  doc.clientID = clientID;
  Y.applyUpdate(doc, base);
  const updates: Uint8Array[] = [];
  doc.on('update', (update: Uint8Array, origin: unknown) => {
    if (origin !== 'sync') updates.push(update);
  });
  return { doc, updates, edit: (change: () => void) => doc.transact(change) };
}

function textBase(...texts: string[]): { base: Uint8Array; ids: string[] } {
  const doc = new Y.Doc();
  doc.clientID = 1;
  contentOf(doc).insert(0, texts.map((text) => nodeFromJson(para(text))));
  return { base: Y.encodeStateAsUpdate(doc), ids: [...readBlocks(doc).keys()] };
}

function structureBase(): Uint8Array {
  const doc = new Y.Doc();
  doc.clientID = 1;
  doc.transact(() => {
    doc.getMap('meta').set('title', 'Roman');
    for (const id of ['n1', 'n2']) {
      const node = new Y.Map<unknown>();
      node.set('id', id);
      node.set('title', id);
      node.set('words', 10);
      node.set('updatedAt', 100);
      const keywords = new Y.Array<string>();
      keywords.push(['k']);
      node.set('keywords', keywords);
      doc.getMap('nodes').set(id, node);
    }
  });
  return Y.encodeStateAsUpdate(doc);
}

const nodeOf = (doc: Y.Doc, id: string) => doc.getMap('nodes').get(id) as Y.Map<unknown>;

/** Two devices editing one document offline: the same blocks on both sides, plus edits of one side only. */
function scenario(kind: DivergenceKind) {
  if (kind === 'text') {
    const { base, ids } = textBase('a', 'b', 'c', 'd');
    const a = device(2, base);
    const b = device(3, base);
    // Several updates on one side, one on the other.
    a.edit(() => setBlock(contentOf(a.doc), ids[1]!, para('b by A')));
    a.edit(() => setBlock(contentOf(a.doc), ids[2]!, null));
    a.edit(() => setBlock(contentOf(a.doc), ids[3]!, para('d by A only')));
    b.edit(() => {
      setBlock(contentOf(b.doc), ids[1]!, { type: 'paragraph', attrs: { style: 'quote' }, content: [{ type: 'text', text: 'b by B' }] });
      setBlock(contentOf(b.doc), ids[2]!, para('c by B'));
      contentOf(b.doc).insert(4, [nodeFromJson(para('new by B'))]);
    });
    return { base, a, b };
  }
  const base = structureBase();
  const a = device(2, base);
  const b = device(3, base);
  a.edit(() => {
    nodeOf(a.doc, 'n1').set('title', 'A title');
    nodeOf(a.doc, 'n1').set('words', 12);
    nodeOf(a.doc, 'n1').set('updatedAt', 300);
    a.doc.getMap('nodes').delete('n2');
  });
  b.edit(() => {
    nodeOf(b.doc, 'n1').set('title', 'B title');
    nodeOf(b.doc, 'n1').set('updatedAt', 200);
    nodeOf(b.doc, 'n2').set('words', 11);
    b.doc.getMap('meta').set('title', 'Roman B');
  });
  return { base, a, b };
}

function inputs(kind: DivergenceKind, strategy: ConflictStrategy) {
  const { base, a, b } = scenario(kind);
  const common = { projectId: 'p', docName: kind === 'text' ? 'doc:x' : 'project:x', kind, base, strategy, now: 5 };
  const onA: DivergenceInput = {
    ...common,
    localUpdates: a.updates,
    remoteUpdates: b.updates,
    localHlc: STAMP_A,
    remoteHlc: STAMP_B,
    remoteDeviceName: 'B',
    newId: deterministicIds('doc:x|a|b', 0),
  };
  const onB: DivergenceInput = {
    ...common,
    localUpdates: b.updates,
    remoteUpdates: a.updates,
    localHlc: STAMP_B,
    remoteHlc: STAMP_A,
    remoteDeviceName: 'A',
    newId: deterministicIds('doc:x|b|a', 0),
  };
  return { base, a, b, onA, onB };
}

function settle(doc: Y.Doc, ...updates: (Uint8Array | null)[]) {
  for (const update of updates) if (update) Y.applyUpdate(doc, update, 'sync');
}

describe('resolveDivergence on both devices', () => {
  it.each([
    ['lww', 'text'],
    ['manual', 'text'],
    ['lww', 'structure'],
    ['manual', 'structure'],
  ] as const)('%s over %s: byte-identical corrections, complementary sides', (strategy, kind) => {
    const { a, b, onA, onB } = inputs(kind, strategy);
    const ra = resolveDivergence(onA);
    const rb = resolveDivergence(onB);
    expect(ra.correction).not.toBeNull();
    expect(ra.correction).toEqual(rb.correction);
    expect(ra.touchedBlocks).toBe(rb.touchedBlocks);
    if (strategy === 'lww') {
      expect([ra.kept, rb.kept]).toEqual(['remote', 'local']);
      expect(ra.beforeMerge?.side).toBe('local');
      expect(rb.beforeMerge?.side).toBe('remote');
    } else {
      expect(ra.conflicts.map((c) => c.block)).toEqual(rb.conflicts.map((c) => c.block));
      expect(ra.conflicts.map((c) => c.local)).toEqual(rb.conflicts.map((c) => c.remote));
    }
    settle(a.doc, ...b.updates, ra.correction, rb.correction);
    settle(b.doc, ...a.updates, rb.correction);
    expect(Y.encodeStateVector(a.doc)).toEqual(Y.encodeStateVector(b.doc));
    expect(Y.encodeSnapshot(Y.snapshot(a.doc))).toEqual(Y.encodeSnapshot(Y.snapshot(b.doc)));
    if (kind === 'text') {
      // B's stamp is later: its side of every block changed on both sides stays, once.
      expect([...readBlocks(a.doc).values()]).toEqual([
        para('a'),
        { type: 'paragraph', attrs: { style: 'quote' }, content: [{ type: 'text', text: 'b by B' }] },
        para('c by B'),
        para('d by A only'),
        para('new by B'),
      ]);
    } else {
      expect(readStructure(a.doc).nodes.get('n1')).toMatchObject({ title: 'B title', updatedAt: 300, words: 12, keywords: ['k'] });
      expect(readStructure(a.doc).nodes.get('n2')).toMatchObject({ words: 11 });
      expect(readStructure(a.doc).meta).toEqual({ title: 'Roman B' });
    }
  });

  it('gives manual conflicts with both sides, the deleting side empty, under the new block id', () => {
    const { onA } = inputs('text', 'manual');
    const result = resolveDivergence(onA);
    expect(result.touchedBlocks).toBe(2);
    expect(result.conflicts.map(({ local, remote, status, createdAt, remoteDeviceName }) => ({ local, remote, status, createdAt, remoteDeviceName }))).toEqual([
      {
        local: { kind: 'text', node: para('b by A'), text: 'b by A' },
        remote: { kind: 'text', node: { type: 'paragraph', attrs: { style: 'quote' }, content: [{ type: 'text', text: 'b by B' }] }, text: 'b by B' },
        status: 'open',
        createdAt: 5,
        remoteDeviceName: 'B',
      },
      { local: { kind: 'text', node: null, text: '' }, remote: { kind: 'text', node: para('c by B'), text: 'c by B' }, status: 'open', createdAt: 5, remoteDeviceName: 'B' },
    ]);
    const after = new Y.Doc();
    settle(after, onA.base, ...onA.localUpdates, ...onA.remoteUpdates, result.correction);
    expect([...readBlocks(after).keys()]).toEqual(expect.arrayContaining(result.conflicts.map((c) => c.block)));
  });

  it('gives one whole-node conflict for a node deleted on one side, and derived fields settle silently', () => {
    const { onA } = inputs('structure', 'manual');
    const result = resolveDivergence(onA);
    expect(result.conflicts.map((c) => [c.block, c.local, c.remote])).toEqual([
      ['node:n1:title', { kind: 'field', value: 'A title' }, { kind: 'field', value: 'B title' }],
      ['node:n2', { kind: 'field' }, { kind: 'field', value: { id: 'n2', keywords: ['k'], title: 'n2', updatedAt: 100, words: 11 } }],
    ]);
    expect(result.touchedBlocks).toBe(2);
  });

  it('counts nothing under crdt and writes nothing', () => {
    const { onA } = inputs('text', 'crdt');
    expect(resolveDivergence(onA)).toEqual({ correction: null, conflicts: [], beforeMerge: null, kept: null, touchedBlocks: 2 });
  });

  it.each(['lww', 'manual'] as const)('writes one correction under %s when one side formats what the other deletes', (strategy) => {
    const { base, ids } = textBase('Il pleuvait sur la ville.', 'La nuit tombait.');
    const a = device(2, base);
    const b = device(3, base);
    a.edit(() => {
      const text = (contentOf(a.doc).get(0) as Y.XmlElement).get(0) as Y.XmlText;
      text.format(3, 8, { bold: {} });
      setBlock(contentOf(a.doc), ids[1]!, para('La nuit tombait vite.'));
    });
    b.edit(() => {
      const text = (contentOf(b.doc).get(0) as Y.XmlElement).get(0) as Y.XmlText;
      // Exactly the formatted word: the formatting left around nothing is cleaned up.
      text.delete(3, 8);
      setBlock(contentOf(b.doc), ids[1]!, null);
    });
    const common = { projectId: 'p', docName: 'doc:x', kind: 'text' as const, base, strategy, now: 5 };
    // The formatting side is the later one: its text is written back over the deletion.
    const onA = resolveDivergence({ ...common, localUpdates: a.updates, remoteUpdates: b.updates, localHlc: STAMP_B, remoteHlc: STAMP_A, remoteDeviceName: 'B', newId: deterministicIds('x', 0) });
    const onB = resolveDivergence({ ...common, localUpdates: b.updates, remoteUpdates: a.updates, localHlc: STAMP_A, remoteHlc: STAMP_B, remoteDeviceName: 'A', newId: deterministicIds('x', 0) });
    expect(onA.correction).not.toBeNull();
    expect(Buffer.from(onA.correction!).toString('hex')).toBe(Buffer.from(onB.correction!).toString('hex'));
    settle(a.doc, ...b.updates, onA.correction, onB.correction);
    settle(b.doc, ...a.updates, onB.correction, onA.correction);
    expect(plainText(a.doc)).toBe('Il pleuvait sur la ville.\n\nLa nuit tombait vite.');
    expect(plainText(b.doc)).toBe(plainText(a.doc));
  });

  it.each([
    ['a split', 'Il pleuvait.', 'La nuit tombait.', ['Il pleuvait fort.', 'La nuit tombait.']],
    ['a new paragraph after it', 'Il pleuvait encore. La nuit tombait.', 'Ailleurs.', ['Il pleuvait fort. La nuit tombait.', 'Ailleurs.']],
  ])('settles a block beside %s on the other side without repeating its text', (_case, kept, added, expected) => {
    const { base, ids } = textBase('Il pleuvait. La nuit tombait.');
    const a = device(2, base);
    const b = device(3, base);
    a.edit(() => {
      setBlock(contentOf(a.doc), ids[0]!, para(kept));
      contentOf(a.doc).insert(1, [nodeFromJson(para(added))]);
    });
    b.edit(() => setBlock(contentOf(b.doc), ids[0]!, para('Il pleuvait fort. La nuit tombait.')));
    const result = resolveDivergence({ ...inputs('text', 'lww').onA, base, localUpdates: a.updates, remoteUpdates: b.updates });
    settle(a.doc, ...b.updates, result.correction);
    expect([...readBlocks(a.doc).values()]).toEqual(expected.map(para));
  });

  it('online, settles only the paragraph the other side reshaped: typing into one paragraph on both sides stays merged', () => {
    const { base, ids } = textBase('Il pleuvait.', 'La nuit tombait.');
    const a = device(2, base);
    const b = device(3, base);
    const typeAt = (doc: Y.Doc, index: number, offset: number, text: string) => ((contentOf(doc).get(index) as Y.XmlElement).get(0) as Y.XmlText).insert(offset, text);
    a.edit(() => {
      setBlock(contentOf(a.doc), ids[0]!, { type: 'heading', attrs: { level: 2 }, content: [{ type: 'text', text: 'Il pleuvait.' }] });
      typeAt(a.doc, 1, 0, 'Ce soir, ');
    });
    b.edit(() => {
      typeAt(b.doc, 0, 'Il pleuvait'.length, ' fort');
      typeAt(b.doc, 1, 'La nuit tombait'.length, ' vite');
    });
    for (const strategy of ['lww', 'manual'] as const) {
      const result = resolveDivergence({ ...inputs('text', strategy).onA, base, localUpdates: a.updates, remoteUpdates: b.updates, reshapedOnly: true });
      const merged = device(4, base);
      settle(merged.doc, ...a.updates, ...b.updates, result.correction);
      expect(plainText(merged.doc)).toBe('Il pleuvait fort.\n\nCe soir, La nuit tombait vite.');
      expect(result).toMatchObject({ beforeMerge: null, kept: null, conflicts: strategy === 'manual' ? [{}] : [] });
    }
  });

  it('carries each run of typing into the reshaped text, even runs after words the reshaping side never saw', () => {
    const { base, ids } = textBase('Premier.', 'Il pleuvait. La nuit');
    const a = device(2, base);
    const b = device(3, base);
    // A joins the second paragraph into the first; B typed into it before and after words A has.
    a.edit(() => {
      setBlock(contentOf(a.doc), ids[0]!, para('Premier. Il pleuvait.'));
      setBlock(contentOf(a.doc), ids[1]!, null);
    });
    b.edit(() => setBlock(contentOf(b.doc), ids[1]!, para('Ce soir, Il pleuvait fort. La nuit tombait.')));
    const result = resolveDivergence({ ...inputs('text', 'lww').onA, base, localUpdates: a.updates, remoteUpdates: b.updates });
    settle(a.doc, ...b.updates, result.correction);
    expect([...readBlocks(a.doc).values()]).toEqual([para('Premier. Ce soir, Il pleuvait fort. tombait.')]);
  });

  it.each(['lww', 'manual'] as const)('keeps out of the part a split left a word the other side removed there, unseen by the split (%s)', (strategy) => {
    const { base: before, ids } = textBase('La nuit tombait. Elle dort.');
    const a = device(2, before);
    const b = device(3, before);
    // B splits the paragraph; A types a word at its end, which the server
    // confirms, then removes it: the split never saw the word come or go.
    b.edit(() => {
      ((contentOf(b.doc).get(0) as Y.XmlElement).get(0) as Y.XmlText).delete('La nuit tombait.'.length, ' Elle dort.'.length);
      contentOf(b.doc).insert(1, [nodeFromJson(para('Elle dort.'))]);
    });
    a.edit(() => ((contentOf(a.doc).get(0) as Y.XmlElement).get(0) as Y.XmlText).insert('La nuit tombait. Elle dort.'.length, ' Encore.'));
    const base = Y.encodeStateAsUpdate(a.doc);
    a.updates.length = 0;
    a.edit(() => setBlock(contentOf(a.doc), ids[0]!, para('La nuit tombait. Elle dort.')));
    const result = resolveDivergence({ ...inputs('text', strategy).onA, base, localUpdates: a.updates, remoteUpdates: b.updates, reshapedOnly: true });
    settle(a.doc, ...b.updates, result.correction);
    expect(plainText(a.doc)).toBe('La nuit tombait.\n\nElle dort.');
  });

  it.each((['lww', 'manual'] as const).flatMap((strategy) => [[strategy, true] as const, [strategy, false] as const]))(
    'only suggesting (%s), carries its own tracked typing out of a joined paragraph and writes nothing else; untracked typing (%s) not at all',
    (strategy, tracked) => {
      const { base, ids } = textBase('Premier.', 'Il pleuvait. La nuit tombait.', 'Fin.');
      const a = device(2, base);
      const p = device(3, base);
      const suggestion = { insertion: { authorId: 'paul', id: 'r1' } };
      a.edit(() => {
        setBlock(contentOf(a.doc), ids[0]!, para('Premier. Il pleuvait. La nuit tombait.'));
        setBlock(contentOf(a.doc), ids[1]!, null);
        setBlock(contentOf(a.doc), ids[2]!, para('Fin. Rideau.'));
      });
      p.edit(() => {
        ((contentOf(p.doc).get(1) as Y.XmlElement).get(0) as Y.XmlText).insert('Il pleuvait'.length, ' fort', tracked ? suggestion : {});
        ((contentOf(p.doc).get(2) as Y.XmlElement).get(0) as Y.XmlText).insert('Fin'.length, ' heureuse', suggestion);
      });
      const result = resolveDivergence({ ...inputs('text', strategy).onB, base, localUpdates: p.updates, remoteUpdates: a.updates, suggestionsOnly: true });
      expect(result).toMatchObject({ beforeMerge: null, kept: null, conflicts: [] });
      settle(p.doc, ...a.updates, result.correction);
      const joined = tracked
        ? [{ type: 'text', text: 'Premier. Il pleuvait' }, { type: 'text', text: ' fort', marks: [{ type: 'insertion', attrs: suggestion.insertion }] }, { type: 'text', text: '. La nuit tombait.' }]
        : [{ type: 'text', text: 'Premier. Il pleuvait. La nuit tombait.' }];
      // The last paragraph, typed into on both sides, keeps the replicated merge.
      expect([...readBlocks(p.doc).values()]).toEqual([
        { type: 'paragraph', content: joined },
        { type: 'paragraph', content: [{ type: 'text', text: 'Fin' }, { type: 'text', text: ' heureuse', marks: [{ type: 'insertion', attrs: suggestion.insertion }] }, { type: 'text', text: '. Rideau.' }] },
      ]);
      expect(result.correction === null).toBe(!tracked);
    },
  );

  it('writes a block changed identically on both sides back once, with no conflict', () => {
    const { base, ids } = textBase('a');
    const a = device(2, base);
    const b = device(3, base);
    a.edit(() => setBlock(contentOf(a.doc), ids[0]!, para('same')));
    b.edit(() => setBlock(contentOf(b.doc), ids[0]!, para('same')));
    const result = resolveDivergence({ ...inputs('text', 'lww').onA, base, localUpdates: a.updates, remoteUpdates: b.updates });
    expect(result).toMatchObject({ conflicts: [], kept: null, beforeMerge: null, touchedBlocks: 1 });
    settle(a.doc, ...b.updates, result.correction);
    expect([...readBlocks(a.doc).values()]).toEqual([para('same')]);
  });

  it('settles nodes whose only changes are derived: later time, kept side words', () => {
    const base = structureBase();
    const a = device(2, base);
    const b = device(3, base);
    a.edit(() => {
      nodeOf(a.doc, 'n1').set('updatedAt', 400);
      nodeOf(a.doc, 'n1').set('words', 1);
    });
    b.edit(() => {
      nodeOf(b.doc, 'n1').set('updatedAt', 300);
      nodeOf(b.doc, 'n1').set('words', 2);
    });
    const result = resolveDivergence({ ...inputs('structure', 'manual').onA, base, localUpdates: a.updates, remoteUpdates: b.updates });
    expect(result).toMatchObject({ conflicts: [], touchedBlocks: 0 });
    settle(a.doc, ...b.updates, result.correction);
    expect(readStructure(a.doc).nodes.get('n1')).toMatchObject({ updatedAt: 400, words: 2 });
  });

  it.each([
    [STAMP_A, STAMP_A, 'remote'],
    [STAMP_A, '', 'local'],
  ])('with local stamp %j and remote stamp %j keeps %s', (localHlc, remoteHlc, kept) => {
    const { onA } = inputs('text', 'lww');
    expect(resolveDivergence({ ...onA, localHlc, remoteHlc }).kept).toBe(kept);
  });

  it('hashes the same inputs to the same correction however the updates were split, whatever the strategy', () => {
    const { onA } = inputs('text', 'lww');
    const reference = resolveDivergence(onA).correction;
    expect(onA.localUpdates).toHaveLength(3);
    const merged = { ...onA, localUpdates: [Y.mergeUpdates(onA.localUpdates as Uint8Array[])] };
    expect(resolveDivergence(merged).correction).toEqual(reference);
    expect(resolveDivergence({ ...onA, strategy: 'manual' }).correction).toEqual(reference);
    // Golden bytes: a change here means two releases would write different corrections.
    expect(Buffer.from(reference!).toString('hex')).toBe(
      '01038e8dedd40400c701060109030970617261677261706807008e8dedd404000604008e8dedd4040106632062792042020301010402010401',
    );
  });

  it('replays with the same ids in the same order', () => {
    const run = () => {
      const { onA } = inputs('text', 'manual');
      const calls: string[] = [];
      const ids = deterministicIds('seed', 9);
      const result = resolveDivergence({ ...onA, newId: () => (calls.push('id'), ids()) });
      return { ids: result.conflicts.map((c) => c.id), calls: calls.length };
    };
    expect(run()).toEqual(run());
    expect(run().calls).toBe(2);
  });
});

describe('applyConflictChoice', () => {
  function conflictDoc() {
    const { onA } = inputs('text', 'manual');
    const result = resolveDivergence(onA);
    const doc = new Y.Doc();
    settle(doc, onA.base, ...onA.localUpdates, ...onA.remoteUpdates, result.correction);
    return { doc, conflicts: result.conflicts };
  }

  it('writes the merged content, either side, or the deletion on the named block', () => {
    const { doc, conflicts } = conflictDoc();
    const [first, second] = conflicts as [StoredConflict, StoredConflict];
    applyConflictChoice(doc, first, 'local', 'me');
    expect(readBlocks(doc).get(first.block)).toEqual(para('b by A'));
    applyConflictChoice(doc, first, { merged: { kind: 'text', node: para('both'), text: 'both' } }, 'me');
    expect(readBlocks(doc).get(first.block)).toEqual(para('both'));
    // A deleted c and B edited it: the settlement brought it back under a new id.
    expect(readBlocks(doc).get(second.block)).toEqual(para('c by B'));
    applyConflictChoice(doc, second, 'local', 'me');
    expect(readBlocks(doc).has(second.block)).toBe(false);
    expect([...readBlocks(doc).values()].map((node) => node.content?.[0]?.text)).toEqual(['a', 'both', 'd by A only', 'new by B']);
  });

  it.each([
    ['65 nested levels', { merged: { kind: 'field', value: JSON.parse('{"a":'.repeat(65) + '1' + '}'.repeat(65)) } }],
    ['a text that is not a text', { merged: { kind: 'text', node: null, text: 3 } }],
    ['an unknown kind', { merged: { kind: 'other' } }],
    ['no content', 'neither'],
  ])('refuses %s and changes nothing', (_name, choice) => {
    const { doc, conflicts } = conflictDoc();
    const before = Y.encodeStateVector(doc);
    expect(() => applyConflictChoice(doc, conflicts[0]!, choice as never, 'me')).toThrow('invalid_conflict');
    expect(Y.encodeStateVector(doc)).toEqual(before);
  });
});

describe('structure blocks', () => {
  it.each([
    ['meta:title', { kind: 'meta', field: 'title' }],
    ['meta:a:b', { kind: 'meta', field: 'a:b' }],
    ['node:n1', { kind: 'node', id: 'n1' }],
    ['node:n1:title', { kind: 'node', id: 'n1', field: 'title' }],
  ])('parses %s', (key, block) => {
    expect(parseBlockKey(key)).toEqual(block);
  });

  it.each(['meta:', 'node:', 'node::x', 'node:n1:', 'node:a:b:c', 'nodes:a', ''])('refuses %j', (key) => {
    expect(() => parseBlockKey(key)).toThrow('invalid_block');
  });

  it('writes fields, whole nodes and keywords as the structure stores them', () => {
    const doc = new Y.Doc();
    Y.applyUpdate(doc, structureBase());
    const write = (key: string, value: unknown) => {
      let changed = false;
      doc.transact(() => (changed = writeStructureBlock(doc, key, value)));
      return changed;
    };
    expect(write('node:n1:title', 'n1')).toBe(false);
    expect(write('node:n1:keywords', ['x', 'y'])).toBe(true);
    expect(nodeOf(doc, 'n1').get('keywords')).toBeInstanceOf(Y.Array);
    expect(write('node:n3:mentions', ['e1'])).toBe(true);
    expect(readStructure(doc).nodes.get('n3')).toEqual({ id: 'n3', mentions: ['e1'] });
    expect(write('node:n4:title', undefined)).toBe(false);
    expect(write('node:n2', undefined)).toBe(true);
    expect(write('node:n2', undefined)).toBe(false);
    expect(write('node:n1', readStructure(doc).nodes.get('n1'))).toBe(false);
    expect(() => write('node:n1', 'text')).toThrow('invalid_block');
    expect(write('meta:title', undefined)).toBe(true);
    expect(readStructure(doc).meta).toEqual({});
  });
});

describe('offline edit scripts', () => {
  type Op = { kind: 'edit' | 'delete' | 'insert' | 'retype'; at: number };
  const op = fc.record({ kind: fc.constantFrom('edit', 'delete', 'insert', 'retype'), at: fc.nat(5) }) as fc.Arbitrary<Op>;

  function run(doc: Y.Doc, ops: readonly Op[], tag: string) {
    ops.forEach((o, i) => {
      doc.transact(() => {
        const blocks = [...readBlocks(doc)];
        if (blocks.length === 0 || o.kind === 'insert') {
          contentOf(doc).insert(Math.min(o.at, blocks.length), [nodeFromJson(para(`${tag}${i}`))]);
          return;
        }
        const [id, node] = blocks[o.at % blocks.length]!;
        if (o.kind === 'delete') setBlock(contentOf(doc), id, null);
        else if (o.kind === 'retype') setBlock(contentOf(doc), id, { ...node, type: node.type === 'paragraph' ? 'heading' : 'paragraph' });
        else setBlock(contentOf(doc), id, { ...node, content: [...(node.content ?? []), { type: 'text', text: ` ${tag}${i}` }] });
      });
    });
  }

  it('converge byte for byte with no duplicated block', () => {
    fc.assert(
      fc.property(fc.array(op, { maxLength: 6 }), fc.array(op, { maxLength: 6 }), fc.constantFrom<ConflictStrategy>('lww', 'manual'), (opsA, opsB, strategy) => {
        const { base } = textBase('p0', 'p1', 'p2', 'p3');
        const a = device(2, base);
        const b = device(3, base);
        run(a.doc, opsA, 'A');
        run(b.doc, opsB, 'B');
        const common = { projectId: 'p', docName: 'doc:x', kind: 'text' as const, base, strategy, now: 0, remoteDeviceName: null };
        const ra = resolveDivergence({ ...common, localUpdates: a.updates, remoteUpdates: b.updates, localHlc: STAMP_A, remoteHlc: STAMP_B, newId: deterministicIds('a', 0) });
        const rb = resolveDivergence({ ...common, localUpdates: b.updates, remoteUpdates: a.updates, localHlc: STAMP_B, remoteHlc: STAMP_A, newId: deterministicIds('b', 0) });
        expect(ra.correction).toEqual(rb.correction);
        settle(a.doc, ...b.updates.splice(0), ra.correction);
        settle(b.doc, ...a.updates.splice(0), rb.correction);
        settle(a.doc, rb.correction);
        expect(Y.encodeStateAsUpdate(a.doc, Y.encodeStateVector(b.doc))).toEqual(Y.encodeStateAsUpdate(b.doc, Y.encodeStateVector(b.doc)));
        expect(Y.encodeSnapshot(Y.snapshot(a.doc))).toEqual(Y.encodeSnapshot(Y.snapshot(b.doc)));
        const words = [...readBlocks(a.doc).values()].flatMap((node) => (node.content ?? []).flatMap((child) => (child.text ?? '').split(' ')));
        const tags = words.filter((word) => /^[AB]\d$/.test(word));
        expect(new Set(tags).size).toBe(tags.length);
      }),
      { seed: 424_242, numRuns: 150 },
    );
  });
});
