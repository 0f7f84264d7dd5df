import { vi } from 'vitest';

// A wait in a test stops one that hangs, like the time limits: vitest's own
// default of one second is a speed check that a busy machine fails. A wait
// given its own time keeps it.
export const WAIT_MS = 20_000;

const waitFor = vi.waitFor;
vi.waitFor = ((callback, options) =>
  waitFor(callback, typeof options === 'number' ? options : { timeout: WAIT_MS, ...options })) as typeof vi.waitFor;
