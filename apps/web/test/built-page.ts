// A page folder built as it ships, served on loopback, and Chromium launched:
// what the browser tests and the Chromium benchmarks of single pages start from.
import { launchChromium, serveStatic, type ChromiumSession, type StaticServer } from '@ombrail/test-browser';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build, type InlineConfig } from 'vite';
import { afterAll, beforeAll } from 'vitest';

export interface OpenedPage {
  /** The page's address. */
  address: string;
  chromium: ChromiumSession;
  /** Closes the browser and the server and removes the built folder. */
  close(): Promise<void>;
}

export interface ServedPage {
  /** The page's address. */
  address: string;
  /** Stops the server and removes the built folder. */
  close(): Promise<void>;
}

/** Builds the page in folder `root` (with `options` on top) and serves it on loopback. */
export async function serveBuiltPage(root: URL, options: InlineConfig = {}): Promise<ServedPage> {
  const out = await mkdtemp(join(tmpdir(), 'ombrail-page-'));
  let server: StaticServer | undefined;
  const close = async () => {
    await server?.close();
    await rm(out, { recursive: true, force: true });
  };
  try {
    await build({
      root: fileURLToPath(root), base: './', logLevel: 'error', configFile: false, ...options,
      build: { outDir: out, emptyOutDir: true, ...options.build },
    });
    server = await serveStatic(out);
    return { address: `${server.origin}/index.html`, close };
  } catch (error) {
    await close();
    throw error;
  }
}

/** Builds the page in folder `root` (with `options` on top), serves it and launches Chromium. */
export async function openBuiltPage(root: URL, options: InlineConfig = {}): Promise<OpenedPage> {
  const served = await serveBuiltPage(root, options);
  let chromium: ChromiumSession | undefined;
  const close = async () => {
    await chromium?.close();
    await served.close();
  };
  try {
    chromium = await launchChromium();
    return { address: served.address, chromium, close };
  } catch (error) {
    await close();
    throw error;
  }
}

export interface BuiltPage {
  /** The page's address. */
  address(): string;
  chromium(): ChromiumSession;
}

/** The page in folder `root` for this file's tests, built before the first and gone after the last. */
export function builtPage(root: URL): BuiltPage {
  let page: OpenedPage | undefined;
  beforeAll(async () => {
    page = await openBuiltPage(root);
  }, 120_000);
  afterAll(() => page?.close());
  return { address: () => page!.address, chromium: () => page!.chromium };
}
