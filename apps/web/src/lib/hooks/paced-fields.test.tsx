import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { useState } from 'react';
import { FIELD_WRITE_MS, usePacedFields } from './paced-fields';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

/** A field over an owner that records its writes; `owner` is what a store would read back. */
function fieldOver(initial: string) {
  const writes: string[] = [];
  const view = renderHook(() => {
    const [owner, setOwner] = useState({ synopsis: initial });
    const [shown, change] = usePacedFields(owner, (patch) => {
      writes.push(patch.synopsis!);
      setOwner((before) => ({ ...before, ...patch }));
    });
    return { shown, change, owner, setOwner };
  });
  return { view, writes };
}

it('keeps every key typed 25 ms apart, shows it at once, and writes at its own pace', () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  const { view, writes } = fieldOver('');
  const text = 'Ils partent avant l’aube, sans bruit.';
  for (let end = 1; end <= text.length; end += 1) {
    act(() => view.result.current.change({ synopsis: text.slice(0, end) }));
    expect(view.result.current.shown.synopsis).toBe(text.slice(0, end));
    act(() => vi.advanceTimersByTime(25));
  }
  act(() => vi.advanceTimersByTime(FIELD_WRITE_MS));
  expect(view.result.current.owner.synopsis).toBe(text);
  expect(view.result.current.shown.synopsis).toBe(text);
  // Far fewer writes than keys: one per pace.
  expect(writes.length).toBeLessThanOrEqual(Math.ceil((text.length * 25) / FIELD_WRITE_MS) + 1);
  expect(writes.at(-1)).toBe(text);
});

it('writes what waits when the field goes, and shows a change from elsewhere at once', () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  const first = fieldOver('Avant');
  act(() => first.view.result.current.change({ synopsis: 'Avant l’aube' }));
  expect(first.writes).toEqual([]);
  first.view.unmount();
  expect(first.writes).toEqual(['Avant l’aube']);

  const second = fieldOver('Avant');
  act(() => second.view.result.current.change({ synopsis: 'Avant la nuit' }));
  act(() => vi.advanceTimersByTime(FIELD_WRITE_MS));
  // Another device rewrites it: shown as it comes.
  act(() => second.view.result.current.setOwner({ synopsis: 'Après minuit' }));
  expect(second.view.result.current.shown.synopsis).toBe('Après minuit');
});

/** Whether leaving the page now would ask first. */
function leaving(): boolean {
  const event = new Event('beforeunload', { cancelable: true });
  window.dispatchEvent(event);
  return event.defaultPrevented;
}

it('asks before leaving while a typed change waits, writes it as the page hides, and asks no more', () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  const { view, writes } = fieldOver('');
  expect(leaving()).toBe(false);
  act(() => view.result.current.change({ synopsis: 'Au large' }));
  expect(leaving()).toBe(true);
  act(() => vi.advanceTimersByTime(FIELD_WRITE_MS));
  expect(writes).toEqual(['Au large']);
  expect(leaving()).toBe(false);

  act(() => view.result.current.change({ synopsis: 'Au large, enfin' }));
  expect(leaving()).toBe(true);
  act(() => void window.dispatchEvent(new Event('pagehide')));
  expect(writes).toEqual(['Au large', 'Au large, enfin']);
  expect(leaving()).toBe(false);
  view.unmount();
});
