// The web build's pages, served by the local account server under /app when
// it is given the build's folder (`make run`): a read link it hands out then
// opens in any browser on this machine. Any address under /app that names no
// file of the build is the page itself, which routes by its address.
import { readFileSync, realpathSync, statSync } from 'node:fs';
import { extname, join, sep } from 'node:path';
import type { HttpServer, ScriptedAnswer } from './http';

export const PAGES_BASE = '/app';
/** Deepest address under the base that names a file of the build (assets/…, pdfjs/…). */
const DEPTH = 4;

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.txt': 'text/plain; charset=utf-8',
  // The PDF library's decoders: a browser compiles them only when served as such.
  '.wasm': 'application/wasm',
};

/** The type a file of a web build is served with, by its extension. */
export function contentType(file: string): string {
  return TYPES[extname(file)] ?? 'application/octet-stream';
}

/** The file of `root` an address names, or null: never a path outside it, never a hidden name. */
export function pageFile(root: string, address: string): string | null {
  let names: string[];
  try {
    names = address.split('/').filter((name) => name !== '').map(decodeURIComponent);
  } catch {
    return null;
  }
  if (names.some((name) => name.startsWith('.') || name.includes('/') || name.includes('\\') || name.includes('\0'))) return null;
  try {
    const file = realpathSync(join(root, ...names));
    return file.startsWith(root + sep) && statSync(file).isFile() ? file : null;
  } catch {
    return null;
  }
}

/** Serves the build in `folder` under /app: its files as they are, any other address as its page. */
export function servePages(http: HttpServer, folder: string): void {
  const root = realpathSync(folder);
  const index = join(root, 'index.html');
  statSync(index);
  const answer = (path: string): ScriptedAnswer => {
    const file = pageFile(root, path.slice(PAGES_BASE.length)) ?? index;
    return { status: 200, body: readFileSync(file), headers: { 'Content-Type': contentType(file), 'X-Content-Type-Options': 'nosniff', 'Cache-Control': 'no-cache' } };
  };
  for (let depth = 0; depth <= DEPTH; depth += 1) {
    const pattern = [PAGES_BASE, ...Array<string>(depth).fill(':name')].join('/');
    http.on('GET', pattern, (request) => answer(request.path));
    http.on('GET', `${pattern}/`, (request) => answer(request.path));
  }
}
