// The router's search parameters: plain texts, never numbers, so that a
// token like "0123" stays what the address says.

export type SearchParams = Record<string, string>;

export function parseSearch(text: string): SearchParams {
  const params = new URLSearchParams(text.startsWith('?') ? text.slice(1) : text);
  const result: SearchParams = {};
  // A repeated key: the last value wins.
  for (const [key, value] of params) result[key] = value;
  return result;
}

export function stringifySearch(search: Record<string, unknown>): string {
  const params = new URLSearchParams();
  for (const [key, value] of Object.entries(search)) {
    if (value === undefined || value === null || value === '') continue;
    params.append(key, String(value));
  }
  const text = params.toString();
  return text === '' ? '' : `?${text}`;
}

export function optionalString(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

const PROBE_ORIGIN = 'https://ombrail.invalid';

/**
 * A return path after sign-in: a path of this page's own origin, or nothing.
 * Address parsers drop tabs and line breaks, so "/\t/evil.example" would
 * become "//evil.example": any control character refuses the path.
 */
export function safeRedirect(value: unknown): string | undefined {
  if (typeof value !== 'string' || !value.startsWith('/') || value.startsWith('//') || value.includes('\\')) return undefined;
  // eslint-disable-next-line no-control-regex
  if (/[\u0000-\u001f\u007f]/.test(value)) return undefined;
  try {
    if (new URL(value, PROBE_ORIGIN).origin !== PROBE_ORIGIN) return undefined;
  } catch {
    // Not an address: refused.
    return undefined;
  }
  return value;
}
