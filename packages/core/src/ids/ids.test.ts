import { describe, expect, it } from 'vitest';
import { decodeTime } from 'ulid';
import { isId, newId } from './ids';

describe('newId', () => {
  it('is 26 lower-case Crockford characters', () => {
    expect(newId()).toMatch(/^[0-9a-hjkmnp-tv-z]{26}$/);
  });

  it('strictly increases for an equal or older time', () => {
    const a = newId(1_700_000_000_000);
    const b = newId(1_700_000_000_000);
    const c = newId(1_600_000_000_000);
    expect(b > a).toBe(true);
    expect(b.slice(0, 10)).toBe(a.slice(0, 10));
    expect(c > b).toBe(true);
  });

  it('floors a fractional time', () => {
    expect(decodeTime(newId(1_800_000_000_000.7).toUpperCase())).toBe(1_800_000_000_000);
  });

  it('falls back to the clock for 0 and NaN', () => {
    const before = newId(Date.now());
    expect(newId(0) >= before).toBe(true);
    expect(newId(Number.NaN) > before).toBe(true);
  });
});

describe('isId', () => {
  it.each([
    [newId(), true],
    [newId().toUpperCase(), false],
    [newId().slice(1), false],
    [`${newId()}/`, false],
    ['../../etc/passwd', false],
    [42, false],
  ])('%s → %s', (value, expected) => {
    expect(isId(value)).toBe(expected);
  });
});
