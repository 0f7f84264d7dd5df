// The web build in Chromium against the local account server: Vite's
// preview serves the page and passes the API and the CSRF cookie's path to
// the server, so cookies are the page's own, as in production.
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createTranslator } from '@ombrail/i18n';
import { launchChromium, sharedBuild, type ChromiumSession } from '@ombrail/test-browser';
import { AccountServer } from '@ombrail/account-server';
import type { BrowserContext, Page } from 'playwright-core';
import { build, preview, type PreviewServer } from 'vite';
import { afterAll, afterEach, beforeAll, expect, inject } from 'vitest';

export const fr = createTranslator('fr').t;
export const en = createTranslator('en').t;
export const PASSWORD = 'correct horse battery';
const root = join(import.meta.dirname, '..', '..');

export interface Stage {
  server: AccountServer;
  origin: string;
  /** Its contexts live until the end of the test that opens them (see `closeContexts`). */
  chromium: ChromiumSession;
  /** The web build's folder. */
  pages: string;
  /** A new browser profile in French. */
  context(): Promise<BrowserContext>;
  /**
   * Closes every context still open. A page left open keeps its timers,
   * sync cycles and animations running (nothing is throttled in a test
   * browser), which cost the later tests of the file their share of the cores.
   */
  closeContexts(): Promise<void>;
  close(): Promise<void>;
}

export async function buildWeb(): Promise<string> {
  const outDir = await mkdtemp(join(tmpdir(), 'ombrail-sign-in-'));
  await buildInto(outDir);
  return outDir;
}

async function buildInto(outDir: string): Promise<void> {
  // Vite keeps a NODE_ENV it finds (vitest's "test", or the "development" its
  // module runner sets): React would then be its development build.
  const environment = process.env['NODE_ENV'];
  process.env['NODE_ENV'] = 'production';
  try {
    await build({ root, mode: 'production', logLevel: 'silent', build: { outDir } });
  } finally {
    if (environment === undefined) delete process.env['NODE_ENV'];
    else process.env['NODE_ENV'] = environment;
  }
}

/**
 * The run's shared web build, in the folder its global set-up gives.
 * Without that folder, as in a benchmark, answers null.
 */
async function sharedWebBuild(): Promise<string | null> {
  const folder = inject('webBuildFolder');
  return folder === undefined ? null : sharedBuild(folder, buildInto);
}

export async function stage(outDir: string): Promise<Stage> {
  const server = await AccountServer.start();
  const proxy = { target: server.url, changeOrigin: false };
  const web: PreviewServer = await preview({
    root,
    logLevel: 'silent',
    build: { outDir },
    preview: { host: '127.0.0.1', port: 0, strictPort: false, proxy: { '/api': proxy, '/sanctum': proxy } },
  });
  const launched = await launchChromium();
  const open = new Set<BrowserContext>();
  const chromium: ChromiumSession = {
    browser: launched.browser,
    async newContext(options) {
      const context = await launched.newContext(options);
      open.add(context);
      context.on('close', () => open.delete(context));
      return context;
    },
    close: () => launched.close(),
  };
  const origin = new URL(web.resolvedUrls!.local[0]!).origin;
  // Read links name the pages where this stage serves them.
  server.setPublicOrigin(origin);
  return {
    server,
    origin,
    chromium,
    pages: outDir,
    context: () => chromium.newContext({ locale: 'fr-FR' }),
    async closeContexts() {
      await Promise.all([...open].map((context) => context.close()));
    },
    async close() {
      await chromium.close();
      await web.close();
      await server.close();
    },
  };
}

export const removeBuild = (outDir: string) => rm(outDir, { recursive: true, force: true });

/**
 * Builds the web app and stages it for the file's tests (before the first,
 * closed after the last). The stage answers only once the build is staged.
 */
export function useStage(timeout = 180_000): Stage {
  let outDir: string | undefined;
  let staged: Stage | undefined;
  beforeAll(async () => {
    const shared = await sharedWebBuild();
    if (shared === null) outDir = await buildWeb();
    staged = await stage(shared ?? outDir!);
  }, timeout);
  // Each test opens its own browser profiles: none outlives it.
  afterEach(async () => {
    await staged?.closeContexts();
  });
  afterAll(async () => {
    await staged?.close();
    // Only a build of this file's own: the shared one goes with the run.
    if (outDir !== undefined) await removeBuild(outDir);
  });
  const current = (): Stage => {
    if (staged === undefined) throw new Error('the web build is not staged yet');
    return staged;
  };
  return {
    get server() {
      return current().server;
    },
    get origin() {
      return current().origin;
    },
    get chromium() {
      return current().chromium;
    },
    get pages() {
      return current().pages;
    },
    context: () => current().context(),
    closeContexts: () => current().closeContexts(),
    close: () => current().close(),
  };
}

export async function open(context: BrowserContext, origin: string, path: string): Promise<Page> {
  const page = await context.newPage();
  await page.goto(`${origin}/app${path}`);
  return page;
}

/** Signs in with the form; waits for the library. */
export async function signIn(page: Page, email: string, password = PASSWORD, remember = true): Promise<void> {
  await page.getByLabel(fr('auth.fields.email')).fill(email);
  await page.getByLabel(fr('auth.fields.password'), { exact: true }).fill(password);
  if (!remember) await page.getByLabel(fr('auth.login.remember')).uncheck();
  await page.getByRole('button', { name: fr('auth.login.submit'), exact: true }).click();
}

/** Fills the registration form open on the page, in the given language, and waits for the library. */
export async function register(page: Page, name: string, email: string, t = fr): Promise<void> {
  await page.getByLabel(t('auth.fields.name')).fill(name);
  await page.getByLabel(t('auth.fields.email')).fill(email);
  await page.getByLabel(t('auth.fields.password'), { exact: true }).fill(PASSWORD);
  await page.getByRole('button', { name: t('auth.register.submit') }).click();
  await inLibrary(page);
}

/** The library's heading, in either interface language. */
export const inLibrary = (page: Page) =>
  page.getByRole('heading', { level: 1, name: new RegExp(`^(${fr('library.title')}|${en('library.title')})$`) }).waitFor();

/** Signs out through the account menu and confirms once the dialog has checked the unsent changes. */
export async function signOut(page: Page): Promise<void> {
  await page.getByRole('button', { name: fr('library.account') }).click();
  await page.getByRole('menuitem', { name: fr('app.home.logout') }).click();
  // The confirm button is the dialog's last: its text depends on what is still unsent.
  await page.getByRole('dialog').getByRole('button').last().click();
}

/** Pastes text into the first box of the code, as from the clipboard. */
export function pasteCode(page: Page, text: string): Promise<void> {
  return page.getByLabel(fr('ui.otpInput.digit', { n: 1 })).evaluate((box, value) => {
    const data = new DataTransfer();
    data.setData('text/plain', value);
    box.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
}

/** An id in an address (project, node). */
/** Every row of one table of the device's stores (the `ombrail-*` databases), read straight from the browser. */
export function deviceRows<T = Record<string, unknown>>(page: Page, store: string): Promise<T[]> {
  return page.evaluate(async (store) => {
    const rows: unknown[] = [];
    for (const { name } of await indexedDB.databases()) {
      if (!name?.startsWith('ombrail-')) continue;
      const db = await new Promise<IDBDatabase>((resolve, reject) => {
        const request = indexedDB.open(name);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
      try {
        if (!db.objectStoreNames.contains(store)) continue;
        rows.push(
          ...(await new Promise<unknown[]>((resolve, reject) => {
            const request = db.transaction(store, 'readonly').objectStore(store).getAll();
            request.onsuccess = () => resolve(request.result);
            request.onerror = () => reject(request.error);
          })),
        );
      } finally {
        db.close();
      }
    }
    return rows;
  }, store) as Promise<T[]>;
}

export const ID = '[0-9a-z]{26}';
/** How long a change may take to reach the server and come back. */
export const SYNC = { timeout: 45_000 };

/**
 * A new novel through its form, up to its first scene, where a new novel
 * opens; the project's id and the scene's.
 */
export async function createNovel(page: Page, origin: string, title: string): Promise<{ projectId: string; sceneId: string }> {
  await page.goto(`${origin}/app/projects/new?type=novel`);
  await page.getByLabel(fr('library.newProjectPage.titleLabel'), { exact: true }).fill(title);
  await page.getByRole('button', { name: fr('library.newProjectPage.create') }).click();
  const address = new RegExp(`/app/p/(${ID})/n/(${ID})$`);
  await page.waitForURL(address);
  const [, projectId, sceneId] = address.exec(page.url())!;
  return { projectId: projectId!, sceneId: sceneId! };
}

/** The project page's text. */
export const editor = (page: Page) => page.locator('.om-app-content .ProseMirror');
/** The binder's row that holds `title`. */
export const binderRow = (page: Page, title: string) => page.locator('.om-app-binder [role="treeitem"]', { hasText: title });
/** Waits until the status bar (or focus mode's top bar) says everything is synchronised. */
export const synced = (page: Page) =>
  page.waitForFunction((label) => document.querySelector('.om-statusbar, .om-ptop')?.textContent?.includes(label) === true, fr('ui.sync.synced'), SYNC);

/**
 * Waits until leaving the page would not ask first: what the writer did is in
 * the device's store. A reload before that drops the write on its way (the
 * browser aborts it), and Playwright answers the page's question by leaving.
 */
export const stored = (page: Page) => page.waitForFunction(() => window.dispatchEvent(new Event('beforeunload', { cancelable: true })), undefined, SYNC);

/** Takes the browser profile off the network or back on, and waits for the page's offline mark to follow. */
export async function setOffline(context: BrowserContext, page: Page, offline: boolean): Promise<void> {
  await context.setOffline(offline);
  await page.locator('.om-offline').waitFor({ state: offline ? 'visible' : 'detached', ...SYNC });
}

/** The window sizes every screen must fit: a laptop's and a small window's. */
export const WINDOW_SIZES = [
  { width: 1440, height: 900 },
  { width: 1024, height: 700 },
] as const;

/** How the page sits in its window: whether it scrolls as a whole, and the classes of the first visible elements past the right edge. */
export function pageFit(page: Page): Promise<{ scrolls: boolean; past: string[] }> {
  return page.evaluate(() => {
    const root = document.scrollingElement!;
    // Content inside a scroller (a wide table, a zoomed page) is cut at the scroller's edge.
    const clipped = (element: Element) => {
      for (let up = element.parentElement; up && up !== document.body; up = up.parentElement) {
        if (getComputedStyle(up).overflowX !== 'visible' && up.getBoundingClientRect().right <= innerWidth + 0.5) return true;
      }
      return false;
    };
    const past = [...document.querySelectorAll('body *')].filter((element) => {
      const box = element.getBoundingClientRect();
      return box.width > 0 && box.right > innerWidth + 0.5 && !clipped(element);
    });
    return {
      // The root's client box is the window less any scroll bar: the stricter of the two.
      scrolls: root.scrollHeight > root.clientHeight || root.scrollWidth > root.clientWidth,
      past: past.map((element) => element.getAttribute('class') ?? element.tagName).slice(0, 3),
    };
  });
}

/** Where the journeys leave their screenshots for a person to look at. */
const ARTIFACTS = join(import.meta.dirname, '..', '..', 'artifacts');

/** Saves a screenshot of the page as artifacts/<folder>/<name>.png, then expects it to fit its window. */
export async function screenshotFits(page: Page, folder: string, name: string): Promise<void> {
  await mkdir(join(ARTIFACTS, folder), { recursive: true });
  await page.screenshot({ path: join(ARTIFACTS, folder, `${name}.png`) });
  await expectFits(page, `${folder}/${name}`);
}

/** The page never scrolls as a whole and nothing passes its right edge, once its layout has settled. */
export async function expectFits(page: Page, what = page.url()): Promise<void> {
  await expect.poll(() => pageFit(page), { message: `${what} fits its window` }).toEqual({ scrolls: false, past: [] });
}
