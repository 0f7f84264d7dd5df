import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { VersionEntry } from '../../../lib/sync/controller';
import { useVersionItems } from './useVersionItems';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const version = (id: string, takenAt: number): VersionEntry => ({
  id,
  projectId: 'p1',
  docName: 'text:d1',
  kind: 'auto',
  label: null,
  words: 120,
  size: 900,
  takenAt,
  deviceName: 'Portable',
  authorName: null,
  pending: false,
});

describe('useVersionItems', () => {
  it('reads its times again while the list stays open', () => {
    vi.useFakeTimers({ now: new Date(2026, 11, 15, 10, 0) });
    const entries = [version('v2', Date.now() - 20_000), version('v1', Date.now() - 3 * 60_000 - 10_000)];
    const { result } = renderHook(() => useVersionItems(entries));
    const whens = () => result.current?.map((item) => item.when);
    expect(whens()).toEqual(['maintenant', 'il y a 3 minutes']);
    // The newer one turns a minute old 40 s after the start; the older one reads 4 minutes at 3 min 30 s.
    act(() => vi.advanceTimersByTime(40_000));
    expect(whens()).toEqual(['il y a 1 minute', 'il y a 4 minutes']);
    act(() => vi.advanceTimersByTime(2 * 60_000));
    expect(whens()).toEqual(['il y a 3 minutes', 'il y a 6 minutes']);
  });

  it('keeps its items while no time reads differently', () => {
    vi.useFakeTimers({ now: new Date(2026, 11, 15, 10, 0) });
    const entries = [version('v1', Date.now() - 3 * 3_600_000)];
    const { result } = renderHook(() => useVersionItems(entries));
    const first = result.current;
    expect(first?.[0]?.when).toBe('Aujourd’hui, 07:00');
    act(() => vi.advanceTimersByTime(5 * 60_000));
    expect(result.current).toBe(first);
  });
});
