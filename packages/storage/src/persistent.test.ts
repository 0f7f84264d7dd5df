import { afterEach, describe, expect, it, vi } from 'vitest';
import { requestPersistentStorage } from './persistent';

describe('requestPersistentStorage', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it.each([
    { case: 'no storage manager', storage: undefined, answer: false },
    { case: 'no persist function', storage: { persisted: async () => false }, answer: false },
    { case: 'already persisted', storage: { persisted: async () => true, persist: async () => false }, answer: true },
    { case: 'granted', storage: { persisted: async () => false, persist: async () => true }, answer: true },
    { case: 'granted without persisted', storage: { persist: async () => true }, answer: true },
    { case: 'refused', storage: { persist: async () => false }, answer: false },
    { case: 'answer not exactly true', storage: { persist: async () => 'yes' }, answer: false },
    { case: 'persist fails', storage: { persist: async () => Promise.reject(new Error('x')) }, answer: false },
    { case: 'persisted throws', storage: { persisted: () => { throw new Error('x'); }, persist: async () => true }, answer: false },
  ])('answers $answer with $case', async ({ storage, answer }) => {
    vi.stubGlobal('navigator', { storage });
    expect(await requestPersistentStorage()).toBe(answer);
  });

  it('does not ask again once the storage is persistent', async () => {
    const persist = vi.fn(async () => true);
    vi.stubGlobal('navigator', { storage: { persisted: async () => true, persist } });
    expect(await requestPersistentStorage()).toBe(true);
    expect(persist).not.toHaveBeenCalled();
  });
});
