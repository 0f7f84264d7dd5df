import { describe, expect, it } from 'vitest';
import { LIMITS, parseBounded } from './bounds';

describe('parseBounded', () => {
  it.each([
    ['12', LIMITS.sessionMinutes, false, 12],
    [' 2 000 ', LIMITS.dailyGoal, false, 2000],
    ['2\u202f000', LIMITS.dailyGoal, false, 2000],
    ['12.0', LIMITS.sessionMinutes, false, 12],
    ['1e2', LIMITS.sessionMinutes, false, 100],
    ['5', LIMITS.sessionMinutes, false, 5],
    ['120', LIMITS.sessionMinutes, false, 120],
    ['130', LIMITS.sessionMinutes, false, undefined],
    ['4', LIMITS.sessionMinutes, false, undefined],
    ['12.5', LIMITS.sessionMinutes, false, undefined],
    ['0x10', LIMITS.sessionMinutes, false, undefined],
    ['Infinity', LIMITS.dailyGoal, false, undefined],
    ['12 min', LIMITS.sessionMinutes, false, undefined],
    ['', LIMITS.sessionMinutes, false, undefined],
    ['  ', LIMITS.dailyGoal, true, null],
    ['', LIMITS.dailyGoal, true, null],
  ])('%j within %o (empty allowed: %s) reads as %s', (text, bounds, allowEmpty, expected) => {
    expect(parseBounded(text, bounds, allowEmpty)).toBe(expected);
  });
});
