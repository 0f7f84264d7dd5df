import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import {
  blockToJson,
  contentOf,
  nodeFromJson,
  nodeText,
  plainText,
  readBlocks,
  rewriteElement,
  setBlock,
  visiblePlainText,
  withoutTypingBeforeRemoved,
} from './blocks';
import type { PmNodeJson } from './types';

const para = (text: string, attrs?: Record<string, unknown>): PmNodeJson => ({
  type: 'paragraph',
  ...(attrs ? { attrs } : {}),
  ...(text ? { content: [{ type: 'text', text }] } : {}),
});

function docOf(...nodes: PmNodeJson[]): Y.Doc {
  const doc = new Y.Doc();
  contentOf(doc).insert(0, nodes.map(nodeFromJson));
  return doc;
}

function mention(label: string): PmNodeJson {
  return { type: 'entityMention', attrs: { entityId: 'e1', label } };
}

function ids(doc: Y.Doc): string[] {
  return [...readBlocks(doc).keys()];
}

/** Runs `change` in one transaction and answers the update it produced, or null. */
function updateOf(doc: Y.Doc, change: (fragment: Y.XmlFragment) => unknown): Uint8Array | null {
  let update: Uint8Array | null = null;
  const listen = (u: Uint8Array) => {
    update = u;
  };
  doc.on('update', listen);
  doc.transact(() => change(contentOf(doc)));
  doc.off('update', listen);
  return update;
}

describe('block JSON', () => {
  it('round-trips attributes, marks, inline elements and a bare top-level text', () => {
    const nodes: PmNodeJson[] = [
      {
        type: 'paragraph',
        attrs: { style: 'quote' },
        content: [
          { type: 'text', text: 'Il ' },
          { type: 'text', text: 'dit', marks: [{ type: 'bold' }, { type: 'insertion', attrs: { authorId: 'u1', id: 'r1' } }] },
          { type: 'hardBreak' },
          { type: 'entityMention', attrs: { entityId: 'e1', label: 'Anne' } },
        ],
      },
      { type: '#text', content: [{ type: 'text', text: 'loose' }] },
      { type: 'sceneBreak' },
    ];
    const doc = docOf(...nodes);
    expect([...readBlocks(doc).values()]).toEqual(nodes);
    // Another device reads the same JSON under the same ids.
    const other = new Y.Doc();
    Y.applyUpdate(other, Y.encodeStateAsUpdate(doc));
    expect([...readBlocks(other)]).toEqual([...readBlocks(doc)]);
  });

  it('reads overlapping marks of one type as two marks; written back, the last one stays', () => {
    const doc = new Y.Doc();
    const text = new Y.XmlText();
    const p = new Y.XmlElement('paragraph');
    p.insert(0, [text]);
    contentOf(doc).insert(0, [p]);
    text.insert(0, 'x', { comment: { id: 'a' }, 'comment--b': { id: 'b' } });
    const json = blockToJson(p);
    expect(json.content).toEqual([
      { type: 'text', text: 'x', marks: [{ type: 'comment', attrs: { id: 'a' } }, { type: 'comment', attrs: { id: 'b' } }] },
    ]);
    const written = docOf(json);
    expect([...readBlocks(written).values()][0]!.content![0]!.marks).toEqual([{ type: 'comment', attrs: { id: 'b' } }]);
  });

  it('refuses a node outside the limits', () => {
    expect(() => nodeFromJson({ type: 'p', attrs: { constructor: 1 } })).toThrow('invalid_conflict');
    expect(() => nodeFromJson({ type: '9p' })).toThrow('invalid_conflict');
  });

  it('refuses replicated attributes it cannot copy safely', () => {
    const doc = docOf(para('x'));
    const element = contentOf(doc).get(0) as Y.XmlElement;
    element.setAttribute('prototype', 'x');
    expect(() => readBlocks(doc)).toThrow('invalid_conflict');
  });
});

describe('setBlock', () => {
  it('keeps the id for a change in place and gives a new one for a change of type', () => {
    const doc = docOf(para('a'), para('b'));
    const [first, second] = ids(doc) as [string, string];
    let kept = '';
    updateOf(doc, (f) => (kept = setBlock(f, first, para('A', { style: 'quote' }))));
    expect(kept).toBe(first);
    let replaced = '';
    updateOf(doc, (f) => (replaced = setBlock(f, second, { type: 'heading', attrs: { level: 1 }, content: [{ type: 'text', text: 'b' }] })));
    expect(replaced).not.toBe(second);
    expect(ids(doc)).toEqual([first, replaced]);
    expect([...readBlocks(doc).values()].map((n) => n.type)).toEqual(['paragraph', 'heading']);
    expect(readBlocks(doc).get(first)).toEqual(para('A', { style: 'quote' }));
  });

  it('writes nothing for an equal target or for deleting a deleted block', () => {
    const doc = docOf(para('a', { style: 'normal' }), para('b'));
    const [first, second] = ids(doc) as [string, string];
    expect(updateOf(doc, (f) => setBlock(f, first, { attrs: { style: 'normal' }, content: [{ text: 'a', type: 'text' }], type: 'paragraph' }))).toBeNull();
    updateOf(doc, (f) => setBlock(f, second, null));
    expect(updateOf(doc, (f) => setBlock(f, second, null))).toBeNull();
    expect(ids(doc)).toEqual([first]);
  });

  it('brings a deleted block back where it stood, under a new id', () => {
    const doc = docOf(para('a'), para('b'), para('c'));
    const [a, b, c] = ids(doc) as [string, string, string];
    doc.transact(() => contentOf(doc).delete(1, 1));
    let back = '';
    doc.transact(() => (back = setBlock(contentOf(doc), b, para('B'))));
    expect(back).not.toBe(b);
    expect(ids(doc)).toEqual([a, back, c]);
    let end = '';
    doc.transact(() => (end = setBlock(contentOf(doc), '999:0', para('z'))));
    expect(ids(doc).at(-1)).toBe(end);
  });

  it('leaves the block when the target is refused', () => {
    const doc = docOf(para('a'));
    const [a] = ids(doc) as [string];
    expect(() => doc.transact(() => setBlock(contentOf(doc), a, { type: 'h', attrs: { constructor: 1 } }))).toThrow('invalid_conflict');
    expect(readBlocks(doc).get(a)).toEqual(para('a'));
  });

  it('rewrites an element in place: attributes removed, set and children rebuilt', () => {
    const doc = docOf(para('a', { style: 'quote', x: 1 }));
    const element = contentOf(doc).get(0) as Y.XmlElement;
    doc.transact(() => rewriteElement(element, { type: 'paragraph', attrs: { style: 'letter', x: null }, content: [{ type: 'text', text: 'b' }, { type: 'hardBreak' }] }));
    expect(blockToJson(element)).toEqual({ type: 'paragraph', attrs: { style: 'letter' }, content: [{ type: 'text', text: 'b' }, { type: 'hardBreak' }] });
  });

  it.each([
    ['a word changed elsewhere', para('Il pleuvait sur la cité.'), 'Il pleuvait fort sur la cité.'],
    ['formatting over the typed place', { type: 'paragraph', content: [{ type: 'text', text: 'Il pleuvait ' }, { type: 'text', text: 'sur la ville.', marks: [{ type: 'bold' }] }] }, 'Il pleuvait fort sur la ville.'],
    ['a hard break added', { type: 'paragraph', content: [{ type: 'text', text: 'Il pleuvait' }, { type: 'hardBreak' }, { type: 'text', text: ' sur la ville.' }] }, 'Il pleuvait fort\n sur la ville.'],
  ] as [string, PmNodeJson, string][])('keeps words typed concurrently into a rewritten block (%s)', (_case, target, expected) => {
    const writer = docOf(para('Il pleuvait sur la ville.'));
    const typist = new Y.Doc();
    Y.applyUpdate(typist, Y.encodeStateAsUpdate(writer));
    typist.transact(() => ((contentOf(typist).get(0) as Y.XmlElement).get(0) as Y.XmlText).insert('Il pleuvait'.length, ' fort'));
    const [id] = ids(writer) as [string];
    writer.transact(() => setBlock(contentOf(writer), id, target));
    Y.applyUpdate(writer, Y.encodeStateAsUpdate(typist));
    Y.applyUpdate(typist, Y.encodeStateAsUpdate(writer));
    expect(ids(writer)).toEqual([id]);
    expect(plainText(writer)).toBe(expected);
    expect(plainText(typist)).toBe(expected);
  });
});

describe('rewrites made at the same time on two replicas', () => {
  it('keep the letters a changed word keeps, so none comes back twice', () => {
    const a = docOf(para('Il w0w6 pleut'));
    const b = new Y.Doc();
    Y.applyUpdate(b, Y.encodeStateAsUpdate(a));
    const [id] = [...readBlocks(a).keys()];
    const [fromA, fromB] = [a, b].map((doc, side) => {
      const before = Y.encodeStateVector(doc);
      doc.transact(() => setBlock(contentOf(doc), id!, para(side === 0 ? 'Il w0 pleut' : 'Il w0w6x pleut')));
      return Y.encodeStateAsUpdate(doc, before);
    });
    Y.applyUpdate(a, fromB!);
    Y.applyUpdate(b, fromA!);
    expect(plainText(a)).toBe('Il w0x pleut');
    expect(plainText(b)).toBe(plainText(a));
  });
});

describe('text of a document', () => {
  it('joins inline children with nothing and blocks with an empty line', () => {
    const doc = docOf(
      { type: 'paragraph', content: [{ type: 'text', text: 'a' }, { type: 'hardBreak' }, { type: 'text', text: 'b' }, { type: 'footnote', attrs: { text: 'note' } }] },
      { type: 'sceneBreak' },
      { type: 'paragraph' },
      { type: 'bulletList', content: [{ type: 'listItem', content: [para('x')] }, { type: 'listItem', content: [para('y')] }] },
      { type: 'paragraph', content: [{ type: 'text', text: 'gone', marks: [{ type: 'deletion', attrs: { id: 'd' } }] }, { type: 'text', text: ' kept' }] },
    );
    expect(plainText(doc)).toBe('a\nb\n\n\u2042\n\n\n\nx\n\ny\n\ngone kept');
    expect(visiblePlainText(doc)).toBe('a\nb\n\n\u2042\n\n\n\nx\n\ny\n\n kept');
  });

  it.each([
    ['a mention inside a sentence', [{ type: 'text', text: 'avant la marée. ' }, mention('Marthe'), { type: 'text', text: ' monta' }], 'avant la marée. Marthe monta'],
    ['a paragraph of only a mention', [mention('Marthe')], 'Marthe'],
    ['a mention without a name', [{ type: 'text', text: 'a ' }, { type: 'entityMention', attrs: { entityId: 'e1' } }, { type: 'text', text: 'b' }], 'a b'],
  ])('reads %s as the name it shows', (_, content, expected) => {
    expect(plainText(docOf({ type: 'paragraph', content }))).toBe(expected);
    expect(visiblePlainText(docOf({ type: 'paragraph', content }))).toBe(expected);
  });

  it('gives an unknown type named like an object member no text of its own', () => {
    expect(plainText(docOf({ type: 'constructor' }, { type: 'toString' }))).toBe('\n\n');
  });
});

describe('encoded bytes', () => {
  // Divergence corrections must be byte-identical on every device, which
  // rests on how this Yjs release encodes: an upgrade that changes it fails here.
  it('match the golden update of one written block', () => {
    const doc = new Y.Doc();
    doc.clientID = 7;
    contentOf(doc).insert(0, [
      nodeFromJson({ type: 'paragraph', attrs: { style: 'quote' }, content: [{ type: 'text', text: 'Il dit', marks: [{ type: 'italic' }] }, { type: 'hardBreak' }] }),
    ]);
    expect(Buffer.from(Y.encodeStateAsUpdate(doc)).toString('hex')).toBe(
      '01070700070107636f6e74656e740309706172616772617068070007000606000701066974616c6963027b7d84070206496c20646974860708066974616c6963046e756c6c870701030968617264427265616b28000700057374796c6501770571756f746500',
    );
  });
});

describe('withoutTypingBeforeRemoved', () => {
  // The base removed " nuit tombait." (a split); the other device typed into its own copy meanwhile, or after seeing the removal.
  it.each([
    ['left out before the removed words, which the typing device still saw', (text: Y.XmlText) => text.insert('La nuit '.length, 'fort '), 'La'],
    ['kept at the end, where it cannot be told from typing made knowing of the removal', (text: Y.XmlText) => text.insert('La nuit tombait.'.length, ' Encore.'), null],
    ['kept before words still there', (text: Y.XmlText) => text.insert(0, 'Puis '), null],
  ] as const)('typing is %s', (_case, type, expected) => {
    const base = docOf(para('La nuit tombait.'));
    const typing = new Y.Doc();
    Y.applyUpdate(typing, Y.encodeStateAsUpdate(base));
    const id = ids(base)[0]!;
    ((contentOf(base).get(0) as Y.XmlElement).get(0) as Y.XmlText).delete('La'.length, ' nuit tombait.'.length);
    type((contentOf(typing).get(0) as Y.XmlElement).get(0) as Y.XmlText);
    const merged = new Y.Doc({ gc: false });
    for (const doc of [base, typing]) Y.applyUpdate(merged, Y.encodeStateAsUpdate(doc));
    const left = withoutTypingBeforeRemoved(merged, base, id);
    expect(left && nodeText(left)).toBe(expected);
  });

  it('keeps typing made knowing of the removal, though it follows the removed text', () => {
    const base = docOf(para('La nuit tombait.'));
    const id = ids(base)[0]!;
    ((contentOf(base).get(0) as Y.XmlElement).get(0) as Y.XmlText).delete('La'.length, ' nuit tombait.'.length);
    const merged = new Y.Doc({ gc: false });
    Y.applyUpdate(merged, Y.encodeStateAsUpdate(base));
    ((contentOf(merged).get(0) as Y.XmlElement).get(0) as Y.XmlText).insert('La'.length, ' fort');
    expect(withoutTypingBeforeRemoved(merged, base, id)).toBeNull();
  });
});
