const ALLOWED_SCHEMES = new Set(['https:', 'mailto:']);

/**
 * Only https and mailto addresses leave the application: a stored
 * `javascript:` or `data:` address must never run in the page's origin.
 */
export function isExternalAllowed(address: string): boolean {
  if (typeof address !== 'string') return false;
  try {
    return ALLOWED_SCHEMES.has(new URL(address).protocol);
  } catch {
    // Not an address: never opened.
    return false;
  }
}
