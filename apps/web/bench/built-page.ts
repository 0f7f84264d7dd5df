// A benchmark page folder built as the program ships it (production React),
// served on loopback, and Chromium launched: what every Chromium benchmark
// here starts from.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, serveStatic, type ChromiumSession } from '@ombrail/test-browser';
import { build } from 'vite';

export interface BuiltPage {
  /** The page's address. */
  address: string;
  chromium: ChromiumSession;
}

/** Builds the page in `folder` (beside this file), serves it and launches Chromium for `body`; closes and removes everything after. */
export async function withBuiltPage<T>(folder: string, body: (page: BuiltPage) => Promise<T>): Promise<T> {
  const root = fileURLToPath(new URL(`./${folder}`, import.meta.url));
  const outDir = await mkdtemp(join(tmpdir(), `ombrail-${folder}-bench-`));
  // Vitest's NODE_ENV would bundle React's development build.
  process.env.NODE_ENV = 'production';
  try {
    await build({ configFile: false, root, base: './', mode: 'production', logLevel: 'warn', build: { outDir, emptyOutDir: true, chunkSizeWarningLimit: 20_000 } });
    const server = await serveStatic(outDir);
    try {
      const chromium = await launchChromium();
      try {
        return await body({ address: `${server.origin}/index.html`, chromium });
      } finally {
        await chromium.close();
      }
    } finally {
      await server.close();
    }
  } finally {
    await rm(outDir, { recursive: true, force: true });
  }
}
