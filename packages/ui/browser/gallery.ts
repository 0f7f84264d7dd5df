import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, serveStatic, sharedBuild, type ChromiumSession } from '@ombrail/test-browser';
import type { BrowserContext, Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, inject } from 'vitest';

type ContextOptions = Parameters<ChromiumSession['newContext']>[0];

export interface Gallery {
  /** One page of the gallery (`#specimen`, `#widths`, `#auth`, `#screen`, `#keys`) in a fresh context. */
  open(hash: string, options?: ContextOptions): Promise<{ context: BrowserContext; page: Page }>;
  close(): Promise<void>;
  browserVersion(): string;
}

/** Where the run's screenshots go (git-ignored). */
export const ARTIFACTS = fileURLToPath(new URL('../artifacts/', import.meta.url));

async function buildInto(outDir: string): Promise<void> {
  await build({
    root: fileURLToPath(new URL('./page/', import.meta.url)),
    base: './',
    logLevel: 'error',
    configFile: false,
    build: { outDir, emptyOutDir: true },
  });
}

/**
 * Serves the gallery page, built with the real style sheet and fonts, and
 * starts Chromium. Given the run's shared build, serves that; otherwise, as
 * in a benchmark, builds its own and removes it on closing.
 */
export async function openGallery(shared?: string): Promise<Gallery> {
  const out = shared ?? (await mkdtemp(join(tmpdir(), 'ombrail-ui-gallery-')));
  if (shared === undefined) await buildInto(out);
  const server = await serveStatic(out);
  const chromium = await launchChromium();
  return {
    async open(hash, options = {}) {
      const context = await chromium.newContext(options);
      const page = await context.newPage();
      await page.goto(`${server.origin}/index.html${hash}`);
      await page.waitForSelector('.om-root', { state: 'attached' });
      return { context, page };
    },
    browserVersion: () => chromium.browser.version(),
    async close() {
      await chromium.close();
      await server.close();
      if (shared === undefined) await rm(out, { recursive: true, force: true });
    },
  };
}

/**
 * The gallery for the tests of one file: opened (and the screenshots' folder
 * made) before them, closed after them.
 */
export function galleryForFile(): Pick<Gallery, 'open'> {
  let gallery: Gallery | undefined;
  beforeAll(async () => {
    const folder = inject('galleryBuildFolder');
    gallery = await openGallery(folder === undefined ? undefined : await sharedBuild(folder, buildInto));
    await mkdir(ARTIFACTS, { recursive: true });
  }, 120_000);
  afterAll(async () => {
    await gallery?.close();
  });
  return { open: (hash, options) => gallery!.open(hash, options) };
}
