import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { deepValueUpdate } from './test-updates';
import { NESTING_LIMIT, deepestType, newItems, readableUpdate, soundDoc, valueDepth } from './update-guard';

/** A change made by `edit` on a fresh document, as one update. */
function made(edit: (doc: Y.Doc) => void): Uint8Array {
  const doc = new Y.Doc();
  edit(doc);
  return Y.encodeStateAsUpdate(doc);
}

describe('reading an update without recursion', () => {
  const cases: [string, Uint8Array, number][] = [
    ['a text with formatting and an embed', made((doc) => {
      const text = doc.getText('t');
      text.insert(0, 'été 🌿', { bold: true, link: { href: 'x', meta: [1] } });
      text.insertEmbed(2, { image: { src: 'a', size: [1, 2] } });
    }), 3],
    ['values of every kind in a map', made((doc) => {
      const map = doc.getMap('m');
      map.set('object', { a: [1, { b: null }], c: 'd' });
      map.set('numbers', [1, -70000, 1.5, 2 ** 60, true, false]);
      map.set('big', 12345678901234567890n);
      map.set('bytes', new Uint8Array([1, 2, 3]));
      map.set('doc', new Y.Doc());
    }), 3],
    ['nested shared types and an element with attributes', made((doc) => {
      const element = new Y.XmlElement('p');
      doc.getXmlFragment('content').insert(0, [element]);
      element.setAttribute('class', 'x');
      element.insert(0, [new Y.XmlText('mot')]);
      const inner = new Y.Map();
      doc.getArray('a').insert(0, [inner]);
      inner.set('list', new Y.Array());
    }), 0],
    ['a deletion', made((doc) => {
      doc.getText('t').insert(0, 'abc');
      doc.getText('t').delete(1, 1);
    }), 0],
    ['an array nested 3 deep, written by hand', deepValueUpdate(3), 3],
    ['an array nested 10,000 deep, written by hand', deepValueUpdate(10_000), 10_000],
  ];
  it.each(cases)('%s', (_name, update, depth) => {
    expect(valueDepth(update)).toBe(depth);
    expect(readableUpdate(update)).toBe(depth <= NESTING_LIMIT);
  });

  it('reads the hand-written update as Yjs does, and refuses bytes cut short or of an unknown kind', () => {
    const doc = new Y.Doc();
    Y.applyUpdate(doc, deepValueUpdate(3));
    expect(doc.getMap('nodes').get('x')).toEqual([[[null]]]);
    const whole = made((d) => d.getMap('m').set('k', { a: 'b' }));
    for (const cut of [1, 5, whole.length - 2]) expect(valueDepth(whole.subarray(0, cut))).toBeNull();
    expect(valueDepth(Uint8Array.from([1, 1, 1, 0, 0x1f]))).toBeNull();
    expect(valueDepth(new Uint8Array())).toBeNull();
  });

  it('measures the nesting of types the new items reach, and leaves out of a stored document what nests too deep', () => {
    const nested = (depth: number) =>
      made((doc) => {
        let map = doc.getMap('nodes');
        for (let i = 0; i < depth; i++) {
          const inner = new Y.Map<unknown>();
          map.set('in', inner);
          map = inner;
        }
        map.set('leaf', 1);
      });
    const doc = new Y.Doc();
    Y.applyUpdate(doc, nested(5));
    expect(deepestType(newItems(doc, new Map()))).toBe(5);
    const fine = made((d) => d.getText('t').insert(0, 'reste'));
    const kept = soundDoc([nested(NESTING_LIMIT + 20), deepValueUpdate(10_000), fine]);
    expect([kept.getText('t').toString(), kept.getMap('nodes').size]).toEqual(['reste', 0]);
  });
});
