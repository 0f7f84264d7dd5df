import { monotonicFactory } from 'ulid';

// One factory per page: identifiers made here are strictly increasing as
// text, even within one millisecond or when the clock goes back.
const nextUlid = monotonicFactory();

/** A new 26-character lower-case ULID. */
export function newId(now?: number): string {
  const time = typeof now === 'number' && Number.isFinite(now) && now > 0 ? now : Date.now();
  return nextUlid(time).toLowerCase();
}
