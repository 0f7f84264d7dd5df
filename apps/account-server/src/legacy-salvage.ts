// The old server wrote its whole state as one JSON object without syncing it,
// so a power cut leaves it empty or cut short. What was written before the
// cut is still whole: each member of the object, and each element of a list
// or member of a map at the next level down, is kept when its text is
// complete; the one being written when the file stopped is lost.

/** Where each value at one level of a JSON text starts and ends, found with a loop over its characters. */
interface Span {
  /** The member's name; absent in a list. */
  key?: string;
  start: number;
  /** The end of the value, or -1 when the text stops before it. */
  end: number;
}

/** The spans of the values inside the object or list that opens at `open`. */
function spansIn(text: string, open: number): Span[] {
  const spans: Span[] = [];
  const object = text[open] === '{';
  let i = open + 1;
  const skipSpace = () => {
    while (i < text.length && /\s/.test(text[i]!)) i++;
  };
  for (;;) {
    skipSpace();
    if (i >= text.length || text[i] === '}' || text[i] === ']') return spans;
    if (text[i] === ',') {
      i++;
      continue;
    }
    let key: string | undefined;
    if (object) {
      const keyEnd = endOf(text, i);
      if (keyEnd < 0 || text[i] !== '"') return spans;
      key = JSON.parse(text.slice(i, keyEnd)) as string;
      i = keyEnd;
      skipSpace();
      if (text[i] !== ':') return spans;
      i++;
      skipSpace();
    }
    const end = endOf(text, i);
    spans.push({ ...(key === undefined ? {} : { key }), start: i, end });
    if (end < 0) return spans;
    i = end;
  }
}

/** The end of the JSON value starting at `start` (a string, a container or a bare word), or -1 when it is cut short. */
function endOf(text: string, start: number): number {
  let depth = 0;
  let inString = false;
  for (let i = start; i < text.length; i++) {
    const c = text[i]!;
    if (inString) {
      if (c === '\\') i++;
      else if (c === '"') {
        inString = false;
        if (depth === 0) return i + 1;
      }
    } else if (c === '"') inString = true;
    else if (c === '{' || c === '[') depth++;
    else if (depth === 0 && /[,\s}\]]/.test(c)) return i; // the end of a number or a bare word
    else if ((c === '}' || c === ']') && --depth === 0) return i + 1;
  }
  return -1;
}

function parse(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/**
 * The members of an object written as JSON that can still be read: whole
 * members as they are, and of a member cut short, the elements or members
 * of its list or map that are whole. Nothing at all from a text that is not
 * an object.
 */
export function salvageObject(text: string): Record<string, unknown> {
  const open = text.search(/\S/);
  if (open < 0 || text[open] !== '{') return {};
  const result: Record<string, unknown> = {};
  for (const span of spansIn(text, open)) {
    if (span.key === undefined) continue;
    if (span.end >= 0) {
      const value = parse(text.slice(span.start, span.end));
      if (value !== undefined) result[span.key] = value;
      continue;
    }
    // The member the file stopped in: its whole parts only.
    const container = text[span.start];
    if (container !== '[' && container !== '{') continue;
    const parts = spansIn(text, span.start).filter((part) => part.end >= 0);
    const values = parts.map((part) => [part.key, parse(text.slice(part.start, part.end))] as const).filter(([, value]) => value !== undefined);
    result[span.key] = container === '[' ? values.map(([, value]) => value) : Object.fromEntries(values);
  }
  return result;
}
