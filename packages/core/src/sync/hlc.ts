// The hybrid logical clock that dates local changes: physical milliseconds
// and a counter, both in fixed-width base 36, then the device identifier, so
// that stamps compare as texts. The clock never goes back, even when the
// device's time does.

export interface Hlc {
  /** A new stamp for a local event. */
  tick(): string;
  /** Takes account of a stamp received from another device. */
  receive(stamp: string): void;
}

const STAMP = /^([0-9a-z]{9})-([0-9a-z]{4})-(.*)$/s;
const MAX_COUNTER = 36 ** 4 - 1;
/**
 * How far ahead of this device's time a received stamp is believed. One
 * forged or broken clock could otherwise pin every member's clock in the
 * future and win every last-writer settlement.
 */
export const HLC_MAX_AHEAD_MS = 24 * 60 * 60 * 1000;

interface ClockState {
  ms: number;
  counter: number;
}

function parse(stamp: string | null | undefined): ClockState | null {
  if (typeof stamp !== 'string') return null;
  const match = STAMP.exec(stamp);
  if (!match) return null;
  return { ms: parseInt(match[1]!, 36), counter: parseInt(match[2]!, 36) };
}

function format(state: ClockState, deviceId: string): string {
  return `${state.ms.toString(36).padStart(9, '0')}-${state.counter.toString(36).padStart(4, '0')}-${deviceId}`;
}

function bump(ms: number, counter: number): ClockState {
  return counter > MAX_COUNTER ? { ms: ms + 1, counter: 0 } : { ms, counter };
}

export function createHlc(deviceId: string, now: () => number = Date.now, last?: string | null): Hlc {
  let state: ClockState = parse(last) ?? { ms: 0, counter: 0 };
  return {
    tick() {
      const physical = Math.floor(now());
      state = physical > state.ms ? { ms: physical, counter: 0 } : bump(state.ms, state.counter + 1);
      return format(state, deviceId);
    },
    receive(stamp) {
      const remote = parse(stamp);
      if (!remote) return;
      const physical = Math.floor(now());
      if (remote.ms > physical + HLC_MAX_AHEAD_MS) return;
      const ms = Math.max(state.ms, remote.ms, physical);
      let counter = 0;
      if (ms === state.ms && ms === remote.ms) counter = Math.max(state.counter, remote.counter) + 1;
      else if (ms === state.ms) counter = state.counter + 1;
      else if (ms === remote.ms) counter = remote.counter + 1;
      state = bump(ms, counter);
    },
  };
}

export function compareHlc(a: string, b: string): -1 | 0 | 1 {
  if (a === b) return 0;
  return a < b ? -1 : 1;
}

/** The physical milliseconds of a stamp; null for null or an unreadable stamp. */
export function hlcMillis(stamp: string | null): number | null {
  return parse(stamp)?.ms ?? null;
}

/** The later of two stamps; `b` when `a` is null. */
export function maxHlc(a: string | null, b: string): string {
  return a === null || b > a ? b : a;
}

/** The largest physical time among the readable stamps, 0 when none is. */
export function hlcTime(stamps: readonly (string | null)[]): number {
  let time = 0;
  for (const stamp of stamps) time = Math.max(time, hlcMillis(stamp) ?? 0);
  return time;
}
