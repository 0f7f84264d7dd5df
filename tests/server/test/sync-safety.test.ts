// Devices that must never lose or double a word a writer typed, once it was
// saved or acknowledged: settlements meeting later typing, and answers from
// the server that cannot be trusted.
import { contentOf, nodeFromJson, nodeText, plainText, readBlocks, setBlock, type PmNodeJson, type StoredConflict } from '@ombrail/core';
import { describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { ok } from '@ombrail/account-server';
import type { SimDevice } from './sync-device';
import { DOC, PROJECT, device, docFrom, fingerprint, para, server, shared } from './sync-world';

const API = '/api/v1';

/** Types into the text of the document's block at `index`, at `offset`. */
function typeInto(doc: Y.Doc, index: number, offset: number, text: string): void {
  const block = contentOf(doc).get(index) as Y.XmlElement;
  (block.get(0) as Y.XmlText).insert(offset, text);
}

async function text(device: SimDevice): Promise<string> {
  return plainText(await device.doc(PROJECT, DOC));
}

describe('acknowledged words', () => {
  it('survive a correction that was on its way while they were typed', async () => {
    const on = await server();
    const a = await device(on, { name: 'Bureau', strategy: 'lww' });
    const b = await device(on, { name: 'Portable', strategy: 'lww', time: 1_700_000_009_000 });
    const block = await shared(on, a, b);
    a.engine.setOnline(false);
    b.engine.setOnline(false);
    await a.edit(PROJECT, DOC, (doc) => setBlock(contentOf(doc), block, para('Il pleuvait, dit-elle.')));
    await b.edit(PROJECT, DOC, (doc) => setBlock(contentOf(doc), block, para('Il neigeait sur la ville.')));
    a.engine.setOnline(true);
    await a.engine.syncNow();
    b.engine.setOnline(true);
    // B settles and keeps its paragraph; the correction waits in its outbox.
    await b.engine.syncNow();
    expect(b.events.some((event) => event.type === 'lww')).toBe(true);
    expect(await b.storage.outboxSize()).toBeGreaterThan(0);
    await a.edit(PROJECT, DOC, (doc) => typeInto(doc, 0, 'Il pleuvait'.length, ' toujours'));
    await a.engine.syncNow();
    expect(await a.storage.outboxSize()).toBe(0);
    await b.engine.syncNow();
    await a.engine.syncNow();
    await b.engine.syncNow();
    for (const side of [a, b]) expect(await text(side)).toContain('toujours');
    expect(fingerprint(await a.doc(PROJECT, DOC))).toEqual(fingerprint(await b.doc(PROJECT, DOC)));
    expect(fingerprint(docFrom(on.docState(DOC)))).toEqual(fingerprint(await a.doc(PROJECT, DOC)));
  });
});

describe('settlements', () => {
  it.each(['lww', 'manual'] as const)('bring a deleted paragraph back once when it was edited over two offline sessions (%s)', async (strategy) => {
    const on = await server();
    const a = await device(on, { name: 'Bureau', strategy });
    const b = await device(on, { name: 'Portable', strategy, time: 1_700_000_009_000 });
    const block = await shared(on, a, b);
    a.engine.setOnline(false);
    await a.edit(PROJECT, DOC, (doc) => setBlock(contentOf(doc), block, null));
    b.engine.setOnline(false);
    await b.edit(PROJECT, DOC, (doc) => setBlock(contentOf(doc), block, para('Il pleuvait fort.')));
    b.engine.setOnline(true);
    await b.engine.syncNow();
    b.engine.setOnline(false);
    // A settles: B's later paragraph comes back under a new id.
    a.engine.setOnline(true);
    await a.engine.syncNow();
    await a.engine.syncNow();
    expect((await text(a)).trim()).toBe('Il pleuvait fort.');
    await b.edit(PROJECT, DOC, (doc) => setBlock(contentOf(doc), block, para('Il pleuvait fort ce soir.')));
    b.engine.setOnline(true);
    for (const next of [b, b, a, b]) await next.engine.syncNow();
    const expected = fingerprint(await a.doc(PROJECT, DOC));
    expect(expected.blocks).toEqual([para('Il pleuvait fort ce soir.')]);
    expect(fingerprint(await b.doc(PROJECT, DOC))).toEqual(expected);
    expect(fingerprint(docFrom(on.docState(DOC)))).toEqual(expected);
  });

  it.each(['lww', 'manual'] as const)('never repeat the text a split moved to a new paragraph (%s)', async (strategy) => {
    const on = await server();
    const a = await device(on, { name: 'Bureau', strategy });
    const b = await device(on, { name: 'Portable', strategy });
    const c = await device(on, { name: 'Tablette', strategy, time: 1_700_000_009_000 });
    const block = await shared(on, a, b, c);
    await a.edit(PROJECT, DOC, (doc) => setBlock(contentOf(doc), block, para('Il pleuvait. La nuit tombait.')));
    for (const next of [a, b, c]) await next.engine.syncNow();
    b.engine.setOnline(false);
    c.engine.setOnline(false);
    // B splits the paragraph after its first sentence; C, later, adds a word to it.
    await b.edit(PROJECT, DOC, (doc) => {
      ((contentOf(doc).get(0) as Y.XmlElement).get(0) as Y.XmlText).delete('Il pleuvait.'.length, ' La nuit tombait.'.length);
      contentOf(doc).insert(1, [nodeFromJson(para('La nuit tombait.'))]);
    });
    await c.edit(PROJECT, DOC, (doc) => typeInto(doc, 0, 'Il pleuvait'.length, ' fort'));
    b.engine.setOnline(true);
    c.engine.setOnline(true);
    on.dropAfterHandling('POST', '/sync/push');
    await c.engine.syncNow();
    for (const next of [b, c, b, c, a]) await next.engine.syncNow();
    const expected = fingerprint(await a.doc(PROJECT, DOC));
    expect(expected.blocks).toEqual([para('Il pleuvait fort.'), para('La nuit tombait.')]);
    for (const side of [b, c]) expect(fingerprint(await side.doc(PROJECT, DOC))).toEqual(expected);
  });
});

const heading = (text: string): PmNodeJson => ({ type: 'heading', attrs: { level: 2 }, content: [{ type: 'text', text }] });
const SECOND = 'Il pleuvait. La nuit tombait.';

const SHORT = 'Il pleut.';

/** Two devices under `strategy` sharing a scene of two paragraphs, « Premier. » and `text`, both synced. */
async function twoParagraphs(strategy: 'lww' | 'manual', text = SECOND) {
  const on = await server();
  const a = await device(on, { name: 'Bureau', strategy });
  const b = await device(on, { name: 'Portable', strategy, time: 1_700_000_009_000 });
  const second = await shared(on, a, b);
  await a.edit(PROJECT, DOC, (doc) => {
    contentOf(doc).insert(0, [nodeFromJson(para('Premier.'))]);
    setBlock(contentOf(doc), second, para(text));
  });
  for (const next of [a, b]) await next.engine.syncNow();
  const first = [...readBlocks(await a.doc(PROJECT, DOC)).keys()][0]!;
  return { on, a, b, first, second };
}

/**
 * Reshapes of the second paragraph on one device, and what must stand once
 * the other device's typing is in; the paragraph reads `SECOND` unless the
 * case gives its own text.
 */
const reshapes: [string, (doc: Y.Doc, first: string, second: string) => void, string, PmNodeJson[], string?][] = [
  ['a heading change', (doc, _first, second) => setBlock(contentOf(doc), second, heading(SECOND)), 'Il pleuvait', [para('Premier.'), heading('Il pleuvait fort. La nuit tombait.')]],
  [
    'a join',
    (doc, first, second) => {
      setBlock(contentOf(doc), first, para(`Premier. ${SECOND}`));
      setBlock(contentOf(doc), second, null);
    },
    'Il pleuvait',
    [para('Premier. Il pleuvait fort. La nuit tombait.')],
  ],
  [
    'a join after a split',
    (doc, first, second) => {
      contentOf(doc).insert(2, [nodeFromJson(para('La nuit tombait.'))]);
      setBlock(contentOf(doc), first, para('Premier. Il pleuvait.'));
      setBlock(contentOf(doc), second, null);
    },
    'Il pleuvait',
    [para('Premier. Il pleuvait fort.'), para('La nuit tombait.')],
  ],
  [
    'a split, typed into the part moved away',
    (doc) => {
      ((contentOf(doc).get(1) as Y.XmlElement).get(0) as Y.XmlText).delete('Il pleuvait.'.length, ' La nuit tombait.'.length);
      contentOf(doc).insert(2, [nodeFromJson(para('La nuit tombait.'))]);
    },
    'Il pleuvait. La nuit',
    [para('Premier.'), para('Il pleuvait.'), para('La nuit fort tombait.')],
  ],
  [
    // The part left holds too few letters to count as the paragraph's text;
    // it is still where the word before the typing went.
    'a split leaving a short part, typed into it',
    (doc) => {
      ((contentOf(doc).get(1) as Y.XmlElement).get(0) as Y.XmlText).delete('Il plut.'.length, ' La nuit tombait.'.length);
      contentOf(doc).insert(2, [nodeFromJson(para('La nuit tombait.'))]);
    },
    'Il plut',
    [para('Premier.'), para('Il plut fort.'), para('La nuit tombait.')],
    'Il plut. La nuit tombait.',
  ],
  [
    // Both parts too short for the words around the typing to be found by
    // their length: each word goes where its neighbour went.
    'a short paragraph split, the part moved away made a heading',
    (doc) => {
      ((contentOf(doc).get(1) as Y.XmlElement).get(0) as Y.XmlText).delete('Il'.length, ' pleut.'.length);
      contentOf(doc).insert(2, [nodeFromJson(para('pleut.'))]);
      setBlock(contentOf(doc), [...readBlocks(doc).keys()][2]!, heading('pleut.'));
    },
    'Il pleut',
    [para('Premier.'), para('Il'), heading('pleut fort.')],
    SHORT,
  ],
];

describe('a paragraph reshaped on one device while the other types into it', () => {
  const cases = (['lww', 'manual'] as const).flatMap((strategy) =>
    (['offline', 'online, not yet sent'] as const).flatMap((typing) => reshapes.map(([name, reshape, at, expected, text]) => [name, strategy, typing, reshape, at, expected, text ?? SECOND] as const)),
  );
  it.each(cases)(
    'stands once with every word typed: %s (%s, typed %s)',
    async (_name, strategy, typing, reshape, at, expected, text) => {
      const { on, a, b, first, second } = await twoParagraphs(strategy, text);
      a.engine.setOnline(false);
      // Typed online, the words wait for the next cycle, which meets the reshape.
      if (typing === 'offline') b.engine.setOnline(false);
      await a.edit(PROJECT, DOC, (doc) => reshape(doc, first, second));
      await b.edit(PROJECT, DOC, (doc) => typeInto(doc, 1, at.length, ' fort'));
      a.engine.setOnline(true);
      b.engine.setOnline(true);
      for (const next of [a, b, a, b, a]) await next.engine.syncNow();
      const expectedPrint = fingerprint(await a.doc(PROJECT, DOC));
      expect(expectedPrint.blocks).toEqual(expected);
      expect(fingerprint(await b.doc(PROJECT, DOC))).toEqual(expectedPrint);
      expect(fingerprint(docFrom(on.docState(DOC)))).toEqual(expectedPrint);
      // The author is shown both versions under "manual", once.
      const conflicts = await Promise.all([a, b].map(async (side) => (await side.api.listConflicts(PROJECT, 'open')).map((conflict) => conflict.id).sort()));
      expect(conflicts[0]!.length).toBe(strategy === 'manual' ? 1 : 0);
      expect(conflicts[1]).toEqual(conflicts[0]);
    },
  );
});

describe('a paragraph joined into one the other device also types into', () => {
  it('stands once online under "manual", the typing into it kept in the conflict', async () => {
    const { on, a, b, first, second } = await twoParagraphs('manual');
    a.engine.setOnline(false);
    await a.edit(PROJECT, DOC, (doc) => {
      setBlock(contentOf(doc), first, para(`Premier. ${SECOND}`));
      setBlock(contentOf(doc), second, null);
    });
    // Typed online into both paragraphs, not yet sent when the join arrives.
    await b.edit(PROJECT, DOC, (doc) => {
      typeInto(doc, 0, 'Premier'.length, ' mot');
      typeInto(doc, 1, 'Il pleuvait'.length, ' fort');
    });
    a.engine.setOnline(true);
    for (const next of [a, b, a, b, a]) await next.engine.syncNow();
    const expected = fingerprint(await a.doc(PROJECT, DOC));
    expect(expected.blocks).toEqual([para(`Premier mot. ${SECOND}`)]);
    expect(fingerprint(await b.doc(PROJECT, DOC))).toEqual(expected);
    expect(fingerprint(docFrom(on.docState(DOC)))).toEqual(expected);
    const conflicts = (await b.api.listConflicts(PROJECT, 'open')) as unknown as Pick<StoredConflict, 'local' | 'remote'>[];
    const texts = conflicts.map((conflict) => [conflict.local, conflict.remote].map((side) => (side.kind === 'text' ? side.text : '')).sort());
    expect(texts).toEqual([['', 'Il pleuvait fort. La nuit tombait.']]);
  });
});

describe('a paragraph joined into one the other device also types into, under "lww"', () => {
  // Bureau's stamps are earlier than Portable's: each side is once the one kept.
  it.each([
    ['the later device types', 'Bureau'],
    ['the earlier device types', 'Portable'],
  ] as const)('stands once online with every word typed: %s', async (_name, joining) => {
    const { on, a, b, first, second } = await twoParagraphs('lww');
    const [joiner, typist] = joining === 'Bureau' ? [a, b] : [b, a];
    joiner.engine.setOnline(false);
    await joiner.edit(PROJECT, DOC, (doc) => {
      setBlock(contentOf(doc), first, para(`Premier. ${SECOND}`));
      setBlock(contentOf(doc), second, null);
    });
    // Typed online into both paragraphs, not yet sent when the join arrives.
    await typist.edit(PROJECT, DOC, (doc) => {
      typeInto(doc, 0, 'Premier'.length, ' mot');
      typeInto(doc, 1, 'Il pleuvait'.length, ' fort');
    });
    joiner.engine.setOnline(true);
    for (const next of [joiner, typist, joiner, typist, joiner]) await next.engine.syncNow();
    const expected = fingerprint(await a.doc(PROJECT, DOC));
    expect(expected.blocks).toEqual([para(`Premier mot. Il pleuvait fort. La nuit tombait.`)]);
    expect(fingerprint(await b.doc(PROJECT, DOC))).toEqual(expected);
    expect(fingerprint(docFrom(on.docState(DOC)))).toEqual(expected);
  });
});

/** Splits the second paragraph (`SECOND`) after `head`, as the editor does. */
function split(doc: Y.Doc, head: string): void {
  ((contentOf(doc).get(1) as Y.XmlElement).get(0) as Y.XmlText).delete(head.length, SECOND.length - head.length);
  contentOf(doc).insert(2, [nodeFromJson(para(SECOND.slice(head.length + 1)))]);
}

function join(doc: Y.Doc, first: string, second: string): void {
  setBlock(contentOf(doc), first, para(`Premier. ${SECOND}`));
  setBlock(contentOf(doc), second, null);
}

type Reshape = (doc: Y.Doc, first: string, second: string) => void;

/** What each device does to the second paragraph while apart, and what must stand after (the second device's stamps are later). */
const bothReshape: [string, Reshape, Reshape, PmNodeJson[]][] = [
  ['both split it at one place', (doc) => split(doc, 'Il pleuvait.'), (doc) => split(doc, 'Il pleuvait.'), [para('Premier.'), para('Il pleuvait.'), para('La nuit tombait.')]],
  ['both split it at two places', (doc) => split(doc, 'Il pleuvait.'), (doc) => split(doc, 'Il pleuvait. La nuit'), [para('Premier.'), para('Il pleuvait. La nuit'), para('tombait.')]],
  [
    'both split it at two places, one typing into its part moved away',
    (doc) => {
      split(doc, 'Il pleuvait.');
      typeInto(doc, 2, 'La nuit'.length, ' fort');
    },
    (doc) => split(doc, 'Il pleuvait. La nuit'),
    // The diff reads " fort" typed after "nuit" as "fort " typed before "tombait.".
    [para('Premier.'), para('Il pleuvait. La nuit'), para('fort tombait.')],
  ],
  ['one splits it, the other joins it', (doc) => split(doc, 'Il pleuvait.'), join, [para(`Premier. ${SECOND}`)]],
  ['one joins it, the other splits it', join, (doc) => split(doc, 'Il pleuvait.'), [para(`Premier. ${SECOND}`)]],
  ['one makes it a heading, the other joins it', (doc, _first, second) => setBlock(contentOf(doc), second, heading(SECOND)), join, [para(`Premier. ${SECOND}`)]],
  [
    // The paragraph joined into the first lives on where the first went: the heading.
    'one makes the first paragraph a heading and splits it, typing, the other joins it into the first',
    (doc, first) => {
      setBlock(contentOf(doc), first, heading('Premier.'));
      split(doc, 'Il pleuvait.');
      typeInto(doc, 1, 'Il pleuvait'.length, ' fort');
    },
    join,
    [heading(`Premier. Il pleuvait fort. La nuit tombait.`)],
  ],
  [
    // One joins the second into the first made a heading, typing; the other makes both headings: the second's words are no typing into the first.
    'one joins it into the first made a heading, the other makes both headings',
    (doc, first, second) => {
      setBlock(contentOf(doc), first, heading('Premier. Il pleuvait fort. La nuit tombait.'));
      setBlock(contentOf(doc), second, null);
    },
    (doc, first, second) => {
      setBlock(contentOf(doc), first, heading('Premier.'));
      setBlock(contentOf(doc), second, heading(SECOND));
    },
    [heading('Premier.'), heading('Il pleuvait fort. La nuit tombait.')],
  ],
  [
    // The first made a heading on both sides: the side whose heading took in the second, which the other side kept, keeps its heading.
    'one joins it into the first made a heading, the other makes the first a heading and splits it, typing',
    (doc, first, second) => {
      setBlock(contentOf(doc), first, heading(`Premier. ${SECOND}`));
      setBlock(contentOf(doc), second, null);
    },
    (doc, first) => {
      setBlock(contentOf(doc), first, heading('Premier.'));
      split(doc, 'Il pleuvait.');
      typeInto(doc, 1, 'Il pleuvait'.length, ' fort');
    },
    [heading('Premier. Il pleuvait fort. La nuit tombait.')],
  ],
  ['both make it a heading', (doc, _first, second) => setBlock(contentOf(doc), second, heading(SECOND)), (doc, _first, second) => setBlock(contentOf(doc), second, heading(SECOND)), [para('Premier.'), heading(SECOND)]],
  [
    'both make it a heading and type into it',
    (doc, _first, second) => setBlock(contentOf(doc), second, heading('Il pleuvait fort. La nuit tombait.')),
    (doc, _first, second) => setBlock(contentOf(doc), second, heading('Il pleuvait. La nuit tombait vite.')),
    [para('Premier.'), heading('Il pleuvait fort. La nuit tombait vite.')],
  ],
];

describe('a paragraph both devices reshape while apart', () => {
  it.each((['lww', 'manual'] as const).flatMap((strategy) => bothReshape.map(([name, onA, onB, expected]) => [name, strategy, onA, onB, expected] as const)))(
    'stands once: %s (%s)',
    async (_name, strategy, onA, onB, expected) => {
      const { on, a, b, first, second } = await twoParagraphs(strategy);
      for (const side of [a, b]) side.engine.setOnline(false);
      await a.edit(PROJECT, DOC, (doc) => onA(doc, first, second));
      await b.edit(PROJECT, DOC, (doc) => onB(doc, first, second));
      for (const side of [a, b]) side.engine.setOnline(true);
      for (const next of [a, b, a, b, a]) await next.engine.syncNow();
      const expectedPrint = fingerprint(await a.doc(PROJECT, DOC));
      expect(expectedPrint.blocks).toEqual(expected);
      expect(fingerprint(await b.doc(PROJECT, DOC))).toEqual(expectedPrint);
      expect(fingerprint(docFrom(on.docState(DOC)))).toEqual(expectedPrint);
    },
  );
});

describe('a copy a settlement drops', () => {
  it.each(['lww', 'manual'] as const)('takes the typing the other device put into it meanwhile into the copy that stays (%s)', async (strategy) => {
    const { on, a, b, second } = await twoParagraphs(strategy);
    // Both make the paragraph a heading: two copies, until A's settlement drops its own.
    await a.edit(PROJECT, DOC, (doc) => setBlock(contentOf(doc), second, heading(SECOND)));
    await b.edit(PROJECT, DOC, (doc) => setBlock(contentOf(doc), second, heading(SECOND)));
    const dropped = [...readBlocks(await a.doc(PROJECT, DOC)).keys()][1]!;
    await b.engine.syncNow();
    await a.engine.syncNow();
    // B, with nothing unsent, takes in A's copy and types into both before A's correction arrives.
    await b.engine.syncNow();
    const copies = [...readBlocks(await b.doc(PROJECT, DOC)).keys()];
    expect(copies).toHaveLength(3);
    await b.edit(PROJECT, DOC, (doc) => {
      typeInto(doc, copies.indexOf(dropped), 'Il pleuvait'.length, ' fort');
      typeInto(doc, copies.findLastIndex((id) => id !== dropped), 'Il pleuvait. La nuit tombait'.length, ' vite');
    });
    for (const next of [a, b, a, b, a]) await next.engine.syncNow();
    const expected = fingerprint(await a.doc(PROJECT, DOC));
    expect(expected.blocks).toEqual([para('Premier.'), heading('Il pleuvait fort. La nuit tombait vite.')]);
    expect(fingerprint(await b.doc(PROJECT, DOC))).toEqual(expected);
    expect(fingerprint(docFrom(on.docState(DOC)))).toEqual(expected);
  });
});

describe('a settlement\'s correction not yet sent', () => {
  it.each(['lww', 'manual'] as const)('is still this device\'s own change when the other reshapes the paragraph again (%s)', async (strategy) => {
    const { on, a, b, second } = await twoParagraphs(strategy);
    // A makes the paragraph a heading while B types into it; B's settlement carries the word into the heading.
    await a.edit(PROJECT, DOC, (doc) => setBlock(contentOf(doc), second, heading(SECOND)));
    await a.engine.syncNow();
    await b.edit(PROJECT, DOC, (doc) => typeInto(doc, 1, 'Il pleuvait'.length, ' fort'));
    await b.engine.syncNow();
    expect(await b.storage.outboxSize()).toBeGreaterThan(0);
    // Its correction still here, B goes offline; A, which never saw the word, makes the heading a paragraph again.
    b.engine.setOnline(false);
    a.engine.setOnline(false);
    const titled = [...readBlocks(await a.doc(PROJECT, DOC)).keys()][1]!;
    await a.edit(PROJECT, DOC, (doc) => setBlock(contentOf(doc), titled, para(SECOND)));
    a.engine.setOnline(true);
    await a.engine.syncNow();
    b.engine.setOnline(true);
    for (const next of [b, a, b, a]) await next.engine.syncNow();
    const expected = fingerprint(await a.doc(PROJECT, DOC));
    expect(expected.blocks).toEqual([para('Premier.'), para('Il pleuvait fort. La nuit tombait.')]);
    expect(fingerprint(await b.doc(PROJECT, DOC))).toEqual(expected);
    expect(fingerprint(docFrom(on.docState(DOC)))).toEqual(expected);
  });
});

describe('a paragraph split on one device and made a heading on the other before it saw the split', () => {
  it.each(['lww', 'manual'] as const)('takes the words typed later into the part left once, beside the words the other device carries (%s)', async (strategy) => {
    const { on, a, b, second } = await twoParagraphs(strategy);
    await a.edit(PROJECT, DOC, (doc) => {
      typeInto(doc, 1, 0, 'Ce soir ');
      ((contentOf(doc).get(1) as Y.XmlElement).get(0) as Y.XmlText).delete('Ce soir'.length, ` ${SECOND}`.length);
      contentOf(doc).insert(2, [nodeFromJson(para(SECOND))]);
    });
    await a.engine.syncNow();
    // B makes the paragraph it knows a heading; its settlement carries A's
    // "Ce soir" there, and B goes offline before sending that.
    await b.edit(PROJECT, DOC, (doc) => setBlock(contentOf(doc), second, heading(SECOND)));
    await b.engine.syncNow();
    b.engine.setOnline(false);
    // A, offline, types into the part left, then settles against B's heading alone.
    a.engine.setOnline(false);
    await a.edit(PROJECT, DOC, (doc) => typeInto(doc, 1, 'Ce soir'.length, ' tard'));
    a.engine.setOnline(true);
    await a.engine.syncNow();
    b.engine.setOnline(true);
    for (const next of [b, a, b, a, b]) await next.engine.syncNow();
    const expected = fingerprint(await a.doc(PROJECT, DOC));
    const text = plainText(await a.doc(PROJECT, DOC));
    for (const word of ['soir', 'tard', 'pleuvait']) expect(text.split(word), text).toHaveLength(2);
    expect(fingerprint(await b.doc(PROJECT, DOC))).toEqual(expected);
    expect(fingerprint(docFrom(on.docState(DOC)))).toEqual(expected);
  });
});

describe('two settlements carrying one word', () => {
  it.each(['lww', 'manual'] as const)('land it once when each carries it before the other\'s carrying arrives (%s)', async (strategy) => {
    const { on, a, b, second } = await twoParagraphs(strategy);
    await a.edit(PROJECT, DOC, (doc) => split(doc, 'Il pleuvait.'));
    await a.engine.syncNow();
    // B's words, typed at the end of the part A moved away, are sent, then carried there by B.
    await b.edit(PROJECT, DOC, (doc) => typeInto(doc, 1, SECOND.length, ' Encore.'));
    await b.engine.syncNow();
    b.engine.setOnline(false);
    // A, which never saw that, splits the part left again and carries B's
    // words, which the merge put at its end, after the words they followed.
    await a.edit(PROJECT, DOC, (doc) => {
      ((contentOf(doc).get(1) as Y.XmlElement).get(0) as Y.XmlText).delete('Il'.length, ' pleuvait.'.length);
      contentOf(doc).insert(2, [nodeFromJson(para('pleuvait.'))]);
    });
    await a.engine.syncNow();
    b.engine.setOnline(true);
    for (const next of [b, a, b, a, b]) await next.engine.syncNow();
    const expected = fingerprint(await a.doc(PROJECT, DOC));
    // B's stamps are later: its carrying stays.
    expect(expected.blocks).toEqual([para('Premier.'), para('Il'), para('pleuvait.'), para('La nuit tombait. Encore.')]);
    expect(fingerprint(await b.doc(PROJECT, DOC))).toEqual(expected);
    expect(fingerprint(docFrom(on.docState(DOC)))).toEqual(expected);
  });
  it.each(['lww', 'manual'] as const)('land it once when the later one is made before the earlier one\'s carrying arrives (%s)', async (strategy) => {
    const { on, a, b, second } = await twoParagraphs(strategy);
    await a.edit(PROJECT, DOC, (doc) => split(doc, 'Il pleuvait.'));
    await a.engine.syncNow();
    // B's word, typed into the part A moved away, is sent, then carried there by B.
    await b.edit(PROJECT, DOC, (doc) => typeInto(doc, 1, 'Il pleuvait. La nuit '.length, 'fort '));
    await b.engine.syncNow();
    b.engine.setOnline(false);
    // A, which never saw the carrying, makes the part left a heading: the word
    // lands after it in the replicated merge, and is B's to carry.
    await a.edit(PROJECT, DOC, (doc) => setBlock(contentOf(doc), second, heading('Il pleuvait.')));
    await a.engine.syncNow();
    b.engine.setOnline(true);
    for (const next of [b, a, b, a]) await next.engine.syncNow();
    const expected = fingerprint(await a.doc(PROJECT, DOC));
    expect(expected.blocks).toEqual([para('Premier.'), heading('Il pleuvait.'), para('La nuit fort tombait.')]);
    expect(fingerprint(await b.doc(PROJECT, DOC))).toEqual(expected);
    expect(fingerprint(docFrom(on.docState(DOC)))).toEqual(expected);
  });

  it.each(['lww', 'manual'] as const)('land it once, where the later one finds the earlier one\'s carrying (%s)', async (strategy) => {
    const { on, a, b, second } = await twoParagraphs(strategy);
    await a.edit(PROJECT, DOC, (doc) => split(doc, 'Il pleuvait.'));
    await a.engine.syncNow();
    // B's words, typed at the end of the part A moved away, land after the
    // part left in the replicated merge; B's settlement carries them back.
    await b.edit(PROJECT, DOC, (doc) => typeInto(doc, 1, SECOND.length, ' Encore.'));
    await b.engine.syncNow();
    expect(await b.storage.outboxSize()).toBeGreaterThan(0);
    // Its carrying still here, B goes offline; A, which never saw it, makes the
    // part left a heading, carries B's words there too, and sends that.
    b.engine.setOnline(false);
    await a.edit(PROJECT, DOC, (doc) => setBlock(contentOf(doc), second, heading('Il pleuvait.')));
    await a.engine.syncNow();
    expect(nodeText([...readBlocks(await a.doc(PROJECT, DOC)).values()][1]!)).toContain('Encore');
    await a.engine.syncNow();
    expect(await a.storage.outboxSize()).toBe(0);
    b.engine.setOnline(true);
    for (const next of [b, a, b, a]) await next.engine.syncNow();
    const expected = fingerprint(await a.doc(PROJECT, DOC));
    expect(expected.blocks).toEqual([para('Premier.'), heading('Il pleuvait.'), para('La nuit tombait. Encore.')]);
    expect(fingerprint(await b.doc(PROJECT, DOC))).toEqual(expected);
    expect(fingerprint(docFrom(on.docState(DOC)))).toEqual(expected);
  });
});

/** The mark a proofreader's typing carries, as the editor writes it. */
const SUGGESTION = { insertion: { id: 'r1', authorId: 'paul' } };

/** `node` with the run `word` inside its text marked as the proofreader's suggestion. */
function suggested(node: PmNodeJson, word: string): PmNodeJson {
  const text = nodeText(node);
  const at = text.indexOf(word);
  const runs: PmNodeJson[] = [
    { type: 'text', text: text.slice(0, at) },
    { type: 'text', text: word, marks: [{ type: 'insertion', attrs: SUGGESTION.insertion }] },
    { type: 'text', text: text.slice(at + word.length) },
  ];
  return { ...node, content: runs.filter((run) => run.text !== '') };
}

/**
 * When the proofreader's typing meets the owner's reshape: sent before the
 * owner's device sends it, typed offline, or typed online after the owner's
 * device sent it and before the proofreader's took it in.
 */
const proofTimings = ['sent before the reshape', 'typed offline', 'typed after the reshape was sent'] as const;

describe('a proofreader typing while the owner reshapes the paragraph', () => {
  const cases = (['lww', 'manual'] as const).flatMap((strategy) =>
    proofTimings.flatMap((timing) => reshapes.slice(0, 4).map(([name, reshape, at, expected]) => [name, strategy, timing, reshape, at, expected] as const)),
  );
  it.each(cases)('keeps its tracked word once, still a suggestion, everywhere: %s (%s, %s)', async (_name, strategy, timing, reshape, at, expected) => {
    const on = await server();
    const a = await device(on, { name: 'Bureau', strategy });
    const second = await shared(on, a);
    const p = await device(on, { name: 'Relecteur', email: 'paul@example.org', strategy, time: 1_700_000_009_000 });
    on.share(PROJECT, 'paul@example.org', 'editor');
    await a.edit(PROJECT, DOC, (doc) => {
      contentOf(doc).insert(0, [nodeFromJson(para('Premier.'))]);
      setBlock(contentOf(doc), second, para(SECOND));
    });
    await a.engine.syncNow();
    await p.engine.syncNow();
    const first = [...readBlocks(await a.doc(PROJECT, DOC)).keys()][0]!;
    // Tracked, as the editor forces it for a proofreader.
    const typeTracked = () => p.edit(PROJECT, DOC, (doc) => ((contentOf(doc).get(1) as Y.XmlElement).get(0) as Y.XmlText).insert(at.length, ' fort', SUGGESTION));
    a.engine.setOnline(false);
    await a.edit(PROJECT, DOC, (doc) => reshape(doc, first, second));
    if (timing === 'sent before the reshape') {
      await typeTracked();
      await p.engine.syncNow();
    }
    if (timing === 'typed offline') {
      p.engine.setOnline(false);
      await typeTracked();
      p.engine.setOnline(true);
    }
    a.engine.setOnline(true);
    await a.engine.syncNow();
    if (timing === 'typed after the reshape was sent') await typeTracked();
    for (const next of [p, a, p, a, p]) await next.engine.syncNow();
    expect(p.engine.state()).toMatchObject({ status: 'synced', error: null });
    expect(p.events.filter((event) => event.type === 'error')).toEqual([]);
    expect(await p.storage.outboxSize()).toBe(0);
    const expectedPrint = fingerprint(await a.doc(PROJECT, DOC));
    expect(expectedPrint.blocks).toEqual(expected.map((node) => (nodeText(node).includes(' fort') ? suggested(node, ' fort') : node)));
    expect(fingerprint(await p.doc(PROJECT, DOC))).toEqual(expectedPrint);
    expect(fingerprint(docFrom(on.docState(DOC)))).toEqual(expectedPrint);
  });
});

type PullPage = { data: { updates: { seq: number; name: string; data: string }[]; snapshots: { name: string; data: string; seq: number; hlc: null }[] } };

/** The next pull's answer with the data of its update `seq` replaced. */
function corruptPull(on: Awaited<ReturnType<typeof server>>, seq: number, data: string): void {
  on.rewriteNext('GET', '/sync/pull', (answer) => {
    for (const update of (answer.body as PullPage).data.updates) if (update.seq === seq) update.data = data;
    return answer;
  });
}

const UNREADABLE = Buffer.from([255, 255, 255, 255]).toString('base64');

describe('answers the device does not trust', () => {
  const truncated = (data: string) => Buffer.from(data, 'base64').subarray(0, -1).toString('base64');
  const random = () => Buffer.from(Array.from({ length: 48 }, (_, i) => (i * 97 + 13) % 256)).toString('base64');
  const spoilers: [string, ((data: string) => string) | null][] = [
    ['random bytes', () => random()],
    ['a truncated update', truncated],
    ['empty data', () => ''],
    ['data that is not base64', () => '%%% pas du base64 %%%'],
    ['a corrupted snapshot', null],
  ];
  it.each(spoilers.flatMap(([name, spoil]) => [[name, 'open', spoil] as const, [name, 'closed', spoil] as const]))(
    'reports %s for a document %s, keeps its edits and goes on receiving',
    async (_case, state, spoil) => {
    const on = await server();
    const a = await device(on, { name: 'Bureau' });
    const b = await device(on, { name: 'Portable' });
    const c = await device(on, { name: 'Tablette' });
    await shared(on, a, b, c);
    await a.edit(PROJECT, DOC, (doc) => typeInto(doc, 0, 'Il pleuvait.'.length, ' Encore.'));
    await a.engine.syncNow();
    await b.edit(PROJECT, DOC, (doc) => typeInto(doc, 0, 0, 'Ce soir, '));
    // The same page ends: the next engine finds the document closed.
    if (state === 'closed') b.restart();
    const bad = on.log(PROJECT).at(-1)!.seq;
    on.rewriteNext('GET', '/sync/pull', (answer) => {
      const page = (answer.body as PullPage).data;
      const update = page.updates.find((entry) => entry.seq === bad)!;
      if (spoil) update.data = spoil(update.data);
      else page.snapshots.push({ name: DOC, data: random(), seq: bad, hlc: null });
      return answer;
    });
    await b.engine.syncNow();
    expect(b.events).toContainEqual({ type: 'error', projectId: PROJECT, code: 'invalid_update', docName: DOC });
    // Behind, and saying so; the cursor stays short of the update, across a restart too.
    expect(b.engine.state()).toMatchObject({ status: 'error', error: 'invalid_update' });
    expect((await b.storage.getCursor(PROJECT)).seq).toBeLessThan(bad);
    b.restart();
    await c.edit(PROJECT, DOC, (doc) => typeInto(doc, 0, 'Il pleuvait'.length, ' toujours'));
    await c.engine.syncNow();
    await b.engine.syncNow();
    await a.engine.syncNow();
    expect(b.engine.state().status).toBe('synced');
    expect(await text(b)).toBe('Ce soir, Il pleuvait toujours. Encore.');
    expect(fingerprint(await b.doc(PROJECT, DOC))).toEqual(fingerprint(await a.doc(PROJECT, DOC)));
    expect(fingerprint(docFrom(on.docState(DOC)))).toEqual(fingerprint(await a.doc(PROJECT, DOC)));
  },
  );

  it('takes a document again from the start when every pull brings the same unreadable update, keeping unsent words', async () => {
    const on = await server();
    const a = await device(on, { name: 'Bureau' });
    let bad = -1;
    // A path that spoils every page pulled from a cursor onwards, never a pull from the start.
    const spoiling: typeof fetch = async (input, init) => {
      const answer = await fetch(input, init);
      const url = new URL(String(input));
      if (!url.pathname.endsWith('/sync/pull') || url.searchParams.get('since') === '0') return answer;
      const body = (await answer.json()) as PullPage;
      // The server merges a run of updates under the last one's number.
      for (const update of body.data.updates) if (bad > 0 && update.seq >= bad) update.data = UNREADABLE;
      return new Response(JSON.stringify(body), { status: answer.status, headers: answer.headers });
    };
    const b = await device(on, { name: 'Portable', fetch: spoiling });
    await shared(on, a, b);
    await a.edit(PROJECT, DOC, (doc) => typeInto(doc, 0, 'Il pleuvait.'.length, ' Encore.'));
    await a.engine.syncNow();
    bad = on.log(PROJECT).at(-1)!.seq;
    await a.edit(PROJECT, DOC, (doc) => typeInto(doc, 0, 'Il pleuvait'.length, ' toujours'));
    await a.engine.syncNow();
    b.engine.setOnline(false);
    await b.edit(PROJECT, DOC, (doc) => typeInto(doc, 0, 0, 'Ce soir, '));
    b.engine.setOnline(true);
    const states: string[] = [];
    for (let cycle = 0; cycle < 6 && (await text(b)) !== (await text(a)); cycle += 1) {
      if (cycle === 1) b.restart();
      await b.engine.syncNow();
      states.push(`${b.engine.state().status}:${b.engine.state().error}`);
    }
    expect(states[0]).toBe('error:invalid_update');
    expect(states.at(-1)).toBe('synced:null');
    await b.engine.syncNow();
    await a.engine.syncNow();
    expect(await text(a)).toBe('Ce soir, Il pleuvait toujours. Encore.');
    expect(fingerprint(await b.doc(PROJECT, DOC))).toEqual(fingerprint(await a.doc(PROJECT, DOC)));
    expect(fingerprint(docFrom(on.docState(DOC)))).toEqual(fingerprint(await a.doc(PROJECT, DOC)));
  });

  it('refuses an update sent under another document\'s name', async () => {
    const other = 'doc:000000000000000000000000d2';
    const on = await server();
    const a = await device(on, { name: 'Bureau' });
    const b = await device(on, { name: 'Portable' });
    await shared(on, a, b);
    await a.edit(PROJECT, other, (doc) => contentOf(doc).insert(0, [nodeFromJson(para('Ailleurs.'))]));
    await a.engine.syncNow();
    await b.engine.syncNow();
    await a.edit(PROJECT, other, (doc) => typeInto(doc, 0, 0, 'Tout à fait '));
    await a.engine.syncNow();
    const moved = on.log(PROJECT).at(-1)!.seq;
    on.rewriteNext('GET', '/sync/pull', (answer) => {
      const page = (answer.body as PullPage).data;
      page.updates.find((entry) => entry.seq === moved)!.name = DOC;
      return answer;
    });
    await b.engine.syncNow();
    expect(b.events).toContainEqual({ type: 'error', projectId: PROJECT, code: 'invalid_update', docName: DOC });
    const doc = await b.doc(PROJECT, DOC);
    expect(doc.store.pendingStructs).toBeNull();
    expect(plainText(doc)).toBe('Il pleuvait.');
  });

  it('never lets a device snapshot over an update it could not apply', async () => {
    const on = await server({ compactAfterUpdates: 2 });
    const a = await device(on, { name: 'Bureau' });
    const b = await device(on, { name: 'Portable' });
    await shared(on, a, b);
    await a.edit(PROJECT, DOC, (doc) => typeInto(doc, 0, 'Il pleuvait.'.length, ' Encore.'));
    await a.engine.syncNow();
    const bad = on.log(PROJECT).at(-1)!.seq;
    corruptPull(on, bad, UNREADABLE);
    await b.engine.syncNow();
    expect(b.events).toContainEqual({ type: 'error', projectId: PROJECT, code: 'invalid_update', docName: DOC });
    for (const word of ['Un. ', 'Deux. ', 'Trois. ']) {
      await a.edit(PROJECT, DOC, (doc) => typeInto(doc, 0, 0, word));
      await a.engine.syncNow();
      // The server hints compaction in the pages it answers: B pulls and compacts.
      await b.engine.syncNow();
    }
    expect(on.hasSnapshot(DOC)).toBe(true);
    const c = await device(on, { name: 'Tablette' });
    await c.engine.syncNow();
    expect(await text(c)).toBe(await text(a));
    expect(await text(a)).toContain('Encore.');
  });

  it('gives up a held pull as a network failure, and the next cycle gets through', async () => {
    const on = await server();
    const a = await device(on, { name: 'Bureau' });
    const b = await device(on, { name: 'Portable' });
    await shared(on, a, b);
    await a.edit(PROJECT, DOC, (doc) => typeInto(doc, 0, 0, 'Ce soir, '));
    await a.engine.syncNow();
    const held = on.gate('GET', '/sync/pull');
    // The sync calls' time limits run out once the pull is held, and not before:
    // a short real limit also cut, on a loaded machine, calls that were only slow.
    const limits: AbortController[] = [];
    const timeout = vi.spyOn(AbortSignal, 'timeout').mockImplementation(() => {
      const limit = new AbortController();
      limits.push(limit);
      return limit.signal;
    });
    const cycle = b.engine.syncNow();
    await held.arrived;
    expect(limits).not.toHaveLength(0);
    for (const limit of limits) limit.abort(new DOMException('The operation timed out.', 'TimeoutError'));
    await cycle;
    timeout.mockRestore();
    expect(b.engine.state()).toMatchObject({ status: 'offline', error: 'network_error' });
    held.release();
    await b.engine.syncNow();
    expect(b.engine.state().status).toBe('synced');
    expect(await text(b)).toBe('Ce soir, Il pleuvait.');
  });

  it('takes back a project a status list left out under an unchanged tag', async () => {
    const on = await server();
    const a = await device(on, { name: 'Bureau' });
    const b = await device(on, { name: 'Portable' });
    await shared(on, a, b);
    await a.edit(PROJECT, DOC, (doc) => typeInto(doc, 0, 0, 'Ce soir, '));
    on.rewriteNext('GET', '/sync/status', (answer) => ({ ...answer, status: 200, body: { data: { projects: [], conflict_strategy: 'crdt', notifications_unread: 0 } } }));
    await a.engine.syncNow();
    expect(a.events).toContainEqual({ type: 'project-orphaned', projectId: PROJECT });
    await a.engine.syncNow();
    await b.engine.syncNow();
    expect(await a.storage.outboxSize()).toBe(0);
    expect(await text(b)).toBe('Ce soir, Il pleuvait.');
  });

  it('keeps in the outbox what a push answered 200 did not accept', async () => {
    const on = await server();
    const a = await device(on, { name: 'Bureau' });
    const b = await device(on, { name: 'Portable' });
    await shared(on, a, b);
    await a.edit(PROJECT, DOC, (doc) => typeInto(doc, 0, 0, 'Ce soir, '));
    on.http.once('POST', `${API}/sync/push`, ok({ seq: 0, docs: [] }));
    await a.engine.syncNow();
    expect(await a.storage.outboxSize()).toBe(1);
    expect(a.engine.state()).toMatchObject({ status: 'error', error: 'push_not_accepted' });
    await a.engine.syncNow();
    await b.engine.syncNow();
    expect(await a.storage.outboxSize()).toBe(0);
    expect(await text(b)).toBe('Ce soir, Il pleuvait.');
  });
});
