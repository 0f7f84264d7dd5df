// A page folder built as it ships, served on loopback, and Chromium launched
// once for a test file; everything is closed and removed after its tests.
import { launchChromium, serveStatic, type ChromiumSession, type StaticServer } from '@ombrail/test-browser';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { afterAll, beforeAll } from 'vitest';

export interface BuiltPage {
  /** The page's address. */
  address(): string;
  chromium(): ChromiumSession;
}

/** The page in folder `root` for this file's tests, built before the first and gone after the last. */
export function builtPage(root: URL): BuiltPage {
  let out: string | undefined;
  let server: StaticServer | undefined;
  let chromium: ChromiumSession | undefined;

  beforeAll(async () => {
    out = await mkdtemp(join(tmpdir(), 'ombrail-page-'));
    await build({ root: fileURLToPath(root), base: './', logLevel: 'error', configFile: false, build: { outDir: out, emptyOutDir: true } });
    server = await serveStatic(out);
    chromium = await launchChromium();
  }, 120_000);

  afterAll(async () => {
    await chromium?.close();
    await server?.close();
    if (out) await rm(out, { recursive: true, force: true });
  });

  return { address: () => `${server!.origin}/index.html`, chromium: () => chromium! };
}
