// @vitest-environment happy-dom
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useStoredState } from './stored-state';

afterEach(() => {
  cleanup();
  localStorage.clear();
  vi.restoreAllMocks();
});

describe('useStoredState', () => {
  it.each([
    ['absent', null, false],
    ['unreadable', '{oops', false],
    ['stored', 'true', true],
  ])('reads %s values', (_, raw, expected) => {
    if (raw !== null) localStorage.setItem('ombrail.revisions.a', raw);
    const { result } = renderHook(() => useStoredState('ombrail.revisions.a', false));
    expect(result.current[0]).toBe(expected);
  });

  it('writes nothing before the first set, then each value, with a setter that keeps its identity', () => {
    const write = vi.spyOn(Storage.prototype, 'setItem');
    const { result } = renderHook(() => useStoredState('ombrail.binder.open', true));
    expect(write).not.toHaveBeenCalled();
    const setter = result.current[1];
    act(() => setter(false));
    act(() => result.current[1]((open) => !open));
    expect(localStorage.getItem('ombrail.binder.open')).toBe('true');
    expect(result.current[1]).toBe(setter);
  });

  it("reads the new key's value when the key changes, and never writes the old value under it", () => {
    localStorage.setItem('ombrail.revisions.b', 'false');
    const { result, rerender } = renderHook(({ key }) => useStoredState(key, false), { initialProps: { key: 'ombrail.revisions.a' } });
    act(() => result.current[1](true));
    rerender({ key: 'ombrail.revisions.b' });
    expect(result.current[0]).toBe(false);
    rerender({ key: 'ombrail.revisions.c' });
    expect(localStorage.getItem('ombrail.revisions.b')).toBe('false');
    expect(localStorage.getItem('ombrail.revisions.c')).toBeNull();
    act(() => result.current[1](true));
    expect(localStorage.getItem('ombrail.revisions.c')).toBe('true');
    expect(localStorage.getItem('ombrail.revisions.a')).toBe('true');
  });

  it('keeps the value for the page when storage refuses the write', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    const { result } = renderHook(() => useStoredState('ombrail.timeline.zoom', 'day'));
    act(() => result.current[1]('week'));
    expect(result.current[0]).toBe('week');
  });
});
