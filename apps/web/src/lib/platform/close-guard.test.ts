// @vitest-environment happy-dom
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../../test/fake-bridge';
import { closeGuard } from './close-guard';

let bridge: FakeBridge;
beforeEach(() => {
  vi.useFakeTimers();
  bridge = installFakeBridge();
});
afterEach(() => {
  bridge.remove();
  vi.useRealTimers();
});

const destroyed = () => bridge.callsOf('plugin:window|destroy').length;

test('a flush of 5 seconds holds the window 2 seconds, no more', async () => {
  const register = closeGuard();
  await vi.advanceTimersByTimeAsync(0);
  register(() => new Promise((resolve) => setTimeout(resolve, 5000)));
  register(() => Promise.reject(new Error('failed flush')));
  bridge.emit('close-requested', null);
  await vi.advanceTimersByTimeAsync(1999);
  expect(destroyed()).toBe(0);
  await vi.advanceTimersByTimeAsync(1);
  expect(destroyed()).toBe(1);
});

test('with no task, or only quick ones, the window closes at once', async () => {
  const register = closeGuard();
  await vi.advanceTimersByTimeAsync(0);
  const unregister = register(() => new Promise(() => undefined));
  register(async () => undefined);
  unregister();
  bridge.emit('close-requested', null);
  await vi.advanceTimersByTimeAsync(0);
  expect(destroyed()).toBe(1);
  expect(vi.getTimerCount()).toBe(0);
});
