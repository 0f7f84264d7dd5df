// Limits and keys of the organisation service.

/** Largest project file: 50 MiB. */
export const MAX_ASSET_BYTES = 50 * 1024 * 1024;
/** Server answers that refuse a file for good. */
export const REJECTED_STATUSES: readonly number[] = [409, 413, 422];
/** Media type of a file that declares none. */
export const FALLBACK_MIME = 'application/octet-stream';
/** Least time between two exchanges of writing statistics. */
export const STATS_PUSH_INTERVAL_MS = 5 * 60 * 1000;
/** Days exchanged and shown, today included. */
export const STATS_WINDOW_DAYS = 400;

/** Ids of the files the server refused for good. */
export const REJECTED_ASSETS_KEY = 'assets.rejected';
/** The sums over all devices as the server last answered, and this device's part in them. */
export const SERVER_STATS_KEY = 'stats.server';

/**
 * Media types a page may show as themselves. Any other type (an HTML page, an
 * SVG image) opened from an object URL would run its script in the program's
 * own origin, so it is handed over as opaque bytes.
 */
export const INERT_MIMES: readonly string[] = ['application/pdf', 'image/png', 'image/jpeg', 'image/gif', 'image/webp', 'image/avif'];

/** The type an object URL may carry for a file of this declared type. */
export function displayMime(mime: string): string {
  const bare = mime.split(';')[0]!.trim().toLowerCase();
  return INERT_MIMES.includes(bare) ? bare : FALLBACK_MIME;
}
