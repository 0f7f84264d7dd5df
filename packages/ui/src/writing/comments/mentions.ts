/** A piece of a message: plain text, or "@" and a known name. */
export interface MessagePart {
  text: string;
  mention?: boolean;
}

/**
 * Cuts a message into plain text and mentions of the known names. At each
 * "@" the longest name that follows directly wins, so "@Anne-Marie" is not
 * read as "@Anne"; no boundary is needed after the name. Names are compared
 * as text, never as patterns.
 */
export function mentionParts(text: string, names: readonly string[]): MessagePart[] {
  const known = new Set(names.filter((name) => name !== ''));
  // Trying each length a name has, longest first, finds the longest name at a
  // place with one look-up per length instead of one comparison per name.
  const lengths = [...new Set([...known].map((name) => name.length))].sort((a, b) => b - a);
  const nameAt = (start: number): string | undefined => {
    for (const length of lengths) {
      const candidate = text.slice(start, start + length);
      if (known.has(candidate)) return candidate;
    }
    return undefined;
  };
  const parts: MessagePart[] = [];
  let plainStart = 0;
  let at = known.size === 0 ? -1 : text.indexOf('@');
  while (at !== -1) {
    const name = nameAt(at + 1);
    if (name === undefined) {
      at = text.indexOf('@', at + 1);
      continue;
    }
    if (at > plainStart) parts.push({ text: text.slice(plainStart, at) });
    parts.push({ text: `@${name}`, mention: true });
    plainStart = at + 1 + name.length;
    at = text.indexOf('@', plainStart);
  }
  if (plainStart < text.length || parts.length === 0) parts.push({ text: text.slice(plainStart) });
  return parts;
}
