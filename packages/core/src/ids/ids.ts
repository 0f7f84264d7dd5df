import { monotonicFactory } from 'ulid';

// One factory per page: identifiers made here are strictly increasing as
// text, even within one millisecond or when the clock goes back. Its random
// source is the page's cryptographic one.
const nextUlid = monotonicFactory();

const ID = /^[0-9a-z]{26}$/;

/** Whether a value has the shape of an identifier made by `newId`. */
export function isId(value: unknown): value is string {
  return typeof value === 'string' && ID.test(value);
}

/** A new 26-character lower-case ULID; `now` is a time in ms, by default the clock's. */
export function newId(now?: number): string {
  // The encoder refuses fractions and negative times: a caller's computed
  // time is floored, and anything unusable falls back to the clock.
  const time = typeof now === 'number' && Number.isFinite(now) && now >= 1 ? Math.floor(now) : Date.now();
  return nextUlid(time).toLowerCase();
}
