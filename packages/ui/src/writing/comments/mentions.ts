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
  const known = names.filter((name) => name !== '').sort((a, b) => b.length - a.length);
  const parts: MessagePart[] = [];
  let plainStart = 0;
  let at = known.length === 0 ? -1 : text.indexOf('@');
  while (at !== -1) {
    const name = known.find((candidate) => text.startsWith(candidate, at + 1));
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
