import { describe, expect, test } from 'vitest';
import { base64ToBytes, bytesToBase64, bytesToBase64Url } from '@ombrail/core';
import { BYTES_FROM, decodeRow, decodeValue, encodeValue } from './codec';

const UNEXPECTED = 'SQLite : valeur inattendue du pilote';

describe('decodeValue', () => {
  test.each([
    ['a blob object', { $b64: 'AAEC' }, new Uint8Array([0, 1, 2])],
    ['an empty blob', { $b64: '' }, new Uint8Array()],
    ['a blob that came as bytes', { $b64: new Uint8Array([3, 4]) }, new Uint8Array([3, 4])],
    ['null', null, null],
    ['a number', -1.5, -1.5],
    ['a text', 'texte', 'texte'],
  ])('%s passes', (_, wire, value) => {
    expect(decodeValue(wire)).toEqual(value);
  });

  test.each([
    ['a blob object with a second key', { $b64: 'AAEC', x: 1 }],
    ['a list', ['AAEC']],
    ['a blob whose value is not a text', { $b64: 3 }],
    ['a blob that is not base64', { $b64: 'A*B' }],
    ['a boolean', true],
    ['another object', { b64: 'AAEC' }],
  ])('%s is refused', (_, wire) => {
    expect(() => decodeValue(wire)).toThrow(UNEXPECTED);
  });
});

test('a blob from BYTES_FROM on goes to the bridge as its bytes, a smaller one as base64 that decodes unchanged', () => {
  const bytes = new Uint8Array(100_000);
  for (let i = 0; i < bytes.length; i += 1) bytes[i] = (i * 7919) % 256;
  for (const length of [BYTES_FROM, bytes.length]) {
    const large = bytes.subarray(0, length);
    // The very bytes, a view included: the bridge sends the view's part alone.
    expect((encodeValue(large) as { $b64: Uint8Array }).$b64).toBe(large);
  }
  const small = bytes.subarray(0, BYTES_FROM - 1);
  const wire = encodeValue(small) as { $b64: string };
  expect(wire.$b64).toBe(Buffer.from(small).toString('base64'));
  expect(decodeValue(wire)).toEqual(small);
});

test('encodeValue refuses numbers that are not finite and passes the rest', () => {
  for (const n of [Number.NaN, Infinity, -Infinity]) expect(() => encodeValue(n)).toThrow('SQLite : nombre non fini');
  expect([null, 0, 'x'].map(encodeValue)).toEqual([null, 0, 'x']);
});

test('decodeRow keeps the column order and refuses what is not a row', () => {
  expect(Object.entries(decodeRow({ b: 1, a: { $b64: 'AA==' } }))).toEqual([
    ['b', 1],
    ['a', new Uint8Array([0])],
  ]);
  for (const row of [null, [1], 'row']) expect(() => decodeRow(row)).toThrow('SQLite : ligne inattendue');
});

test('the address form of base64 has no padding and no + or /', () => {
  const bytes = new Uint8Array([0xfb, 0xff, 0xbf, 0x01]);
  expect(bytesToBase64(bytes)).toBe('+/+/AQ==');
  expect(bytesToBase64Url(bytes)).toBe('-_-_AQ');
  expect(base64ToBytes('+/+/AQ==')).toEqual(bytes);
});
