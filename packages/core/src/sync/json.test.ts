import { describe, expect, it } from 'vitest';
import { canonical, isPmNodeJson, isSafeJson, sameJson, stableKey } from './json';

function nested(levels: number): unknown {
  let value: unknown = {};
  for (let i = 1; i < levels; i++) value = { a: value };
  return value;
}

describe('canonical', () => {
  it('sorts keys at every level and leaves out absent values', () => {
    const copy = canonical({ b: 1, a: { d: [{ z: 1, y: 2 }], c: undefined } });
    expect(JSON.stringify(copy)).toBe('{"a":{"d":[{"y":2,"z":1}]},"b":1}');
  });

  it.each([
    ['64 levels', nested(64), true],
    ['65 levels', nested(65), false],
    ['10,000 values', Array.from({ length: 9_999 }, () => 0), true],
    ['10,001 values', Array.from({ length: 10_000 }, () => 0), false],
    ['a __proto__ key', JSON.parse('{"a":{"__proto__":{"x":1}}}'), false],
    ['a constructor key', { constructor: 1 }, false],
    ['a prototype key', [{ prototype: 1 }], false],
  ])('%s', (_name, value, accepted) => {
    expect(isSafeJson(value)).toBe(accepted);
    if (!accepted) {
      expect(() => canonical(value)).toThrow('invalid_conflict');
    }
  });
});

describe('stableKey', () => {
  it.each([
    [undefined, '\u0000absent'],
    [null, 'null'],
    [{ b: [1, 'x'], a: true }, '{"a":true,"b":[1,"x"]}'],
    [{ 10: 'a', 9: 'b', x: 1 }, '{"10":"a","9":"b","x":1}'],
    ['q"\\\b\f\n\r\t\u0001\ud800é', '"q\\"\\\\\\b\\f\\n\\r\\t\\u0001\\ud800é"'],
    [[1.5, -0, 1e21, 0.1 + 0.2, Number.NaN], '[1.5,0,1000000000000000000000,0.30000000000000004,null]'],
  ])('%j', (value, key) => {
    expect(stableKey(value)).toBe(key);
  });

  it('is the same for two key orders and differs for absent and null', () => {
    expect(sameJson({ a: 1, b: { c: 2, d: 3 } }, { b: { d: 3, c: 2 }, a: 1 })).toBe(true);
    expect(sameJson(undefined, null)).toBe(false);
  });
});

describe('isPmNodeJson', () => {
  const long = 'a'.repeat(64);
  it.each([
    [{ type: 'paragraph', content: [{ type: 'text', text: 'x', marks: [{ type: 'bold' }] }] }, true],
    [{ type: '#text', content: [{ type: 'text', text: 'x' }] }, true],
    [{ type: 'text', text: 'x', marks: [{ type: '#text' }] }, false],
    [{ type: long }, true],
    [{ type: `${long}b` }, false],
    [{ type: '1p' }, false],
    [{ type: '_p' }, false],
    [{ type: 'p', text: 3 }, false],
    [{ type: 'p', attrs: [1] }, false],
    [{ type: 'p', attrs: { constructor: 'x' } }, false],
    [{ type: 'p', content: {} }, false],
    [{ type: 'p', marks: [{ type: 'em', attrs: 'x' }] }, false],
    [JSON.parse('{"type":"p","__proto__":{}}'), false],
    [null, false],
  ])('%j is %s', (value, valid) => {
    expect(isPmNodeJson(value)).toBe(valid);
  });

  it('bounds depth and size over nodes and attributes together', () => {
    let deep: Record<string, unknown> = { type: 'p' };
    for (let i = 1; i < 65; i++) deep = { type: 'p', content: [deep] };
    expect(isPmNodeJson(deep)).toBe(false);
    const wide = { type: 'p', content: Array.from({ length: 5_000 }, () => ({ type: 't', attrs: { a: 1 } })) };
    // 1 + 5,000 × (node + attrs object + its value) values.
    expect(isPmNodeJson(wide)).toBe(false);
    expect(isPmNodeJson({ ...wide, content: wide.content.slice(0, 3_333) })).toBe(true);
  });
});
