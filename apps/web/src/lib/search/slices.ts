// A large index's JSON text written a slice at a time, so that storing it
// never holds the page thread for long.

/** Items of a large array or object written between two pauses. */
const CHUNK = 500;

type Piece = string | { large: unknown[] | Record<string, unknown> };

const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value) && Object.getPrototypeOf(value) === Object.prototype;

const isLarge = (value: unknown): value is unknown[] | Record<string, unknown> =>
  (Array.isArray(value) && value.length > CHUNK) || (isPlainObject(value) && Object.keys(value).length > CHUNK);

/**
 * The small parts written at once (so they are read as they are now), the
 * large collections kept for later: those must be copies nobody changes.
 */
function split(value: unknown, pieces: Piece[]): void {
  if (isLarge(value)) {
    pieces.push({ large: value });
    return;
  }
  if (isPlainObject(value)) {
    pieces.push('{');
    let first = true;
    for (const [key, item] of Object.entries(value)) {
      if (item === undefined || typeof item === 'function') continue;
      pieces.push(`${first ? '' : ','}${JSON.stringify(key)}:`);
      first = false;
      split(item, pieces);
    }
    pieces.push('}');
    return;
  }
  pieces.push(JSON.stringify(value) ?? 'null');
}

/**
 * The same text as `JSON.stringify(value)` for plain data (objects, arrays,
 * strings, numbers, booleans, null), with `pause()` awaited between slices
 * of its large arrays and objects. Those are read after the first pause:
 * the caller hands copies.
 */
export async function stringifyInSlices(value: unknown, pause: () => Promise<void>): Promise<string> {
  const pieces: Piece[] = [];
  split(value, pieces);
  const out: string[] = [];
  for (const piece of pieces) {
    if (typeof piece === 'string') {
      out.push(piece);
      continue;
    }
    const { large } = piece;
    if (Array.isArray(large)) {
      out.push('[');
      for (let at = 0; at < large.length; at += CHUNK) {
        const slice = large.slice(at, at + CHUNK).map((item) => JSON.stringify(item) ?? 'null');
        out.push((at > 0 ? ',' : '') + slice.join(','));
        await pause();
      }
      out.push(']');
    } else {
      out.push('{');
      const entries = Object.entries(large).filter(([, item]) => item !== undefined && typeof item !== 'function');
      for (let at = 0; at < entries.length; at += CHUNK) {
        const slice = entries.slice(at, at + CHUNK).map(([key, item]) => `${JSON.stringify(key)}:${JSON.stringify(item)}`);
        out.push((at > 0 ? ',' : '') + slice.join(','));
        await pause();
      }
      out.push('}');
    }
  }
  return out.join('');
}
