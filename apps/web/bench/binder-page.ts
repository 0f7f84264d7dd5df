// The binder of a 2,000-node project (2,003 rows with the roots, every branch
// open) on the editor page of the web build in Chromium, on the real path:
// the account registered through the page, the project made on a second
// device and synced to the page through the local account server, kept in
// the page's own browser store, opened with its sync and search indexing
// running. Beside a bare page on the same origin that reads the same stored
// project from the browser store and draws its rows as a plain tree:
// - the page loaded to the binder's rows drawn;
// - a move (Alt+Down, a real key) to the frame drawn, and a rename (F2, the
//   title typed, Enter) from Enter to the frame drawn.
// Runs alternate the two pages. Figures are printed, never asserted.
import { createApiClient } from '@ombrail/api-client';
import { MemoryStorage } from '@ombrail/storage';
import type { BrowserContext, Page } from 'playwright-core';
import { mkdtemp, rm } from 'node:fs/promises';
import { availableParallelism, loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { test } from 'vitest';
import { PASSWORD, buildWeb, deviceRows, register, removeBuild, stage, type Stage } from '../test/sign-in/harness';
import { createWorkspace } from '../src/lib/workspace/workspace';
import { expandedKey } from '../src/project/frame/ProjectFrame';
import { fillBigProject, type BigProject } from './binder-project';
import { printRow, quantile } from './rows';

/** Runs of each measure, the two pages alternated within each; the first load of each is not counted. */
const RUNS = 5;
const MOVES = 8;
const RENAMES = 4;
/** Rows in the binder's view at 1,440×900: the binder is drawn once it holds as many. */
const VIEW_ROWS = 25;
const EMAIL = 'banc@example.test';
const BARE = '/bare-binder/';

/** Runs in every page before its scripts: `window.__binderDrawn`, the time from navigation start to the frame after the binder holds a view of rows. */
function watchBinder(viewRows: number) {
  const rows = document.getElementsByClassName('om-bnode');
  (window as unknown as { __binderDrawn: Promise<number> }).__binderDrawn = new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      if (rows.length < viewRows) return;
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now()), 0));
    });
    observer.observe(document, { childList: true, subtree: true });
  });
}

/** The bare page built as it ships, served under BARE on the stage's origin (so it reads the page's own store). */
async function serveBare(context: BrowserContext, origin: string): Promise<() => Promise<void>> {
  const out = await mkdtemp(join(tmpdir(), 'ombrail-bare-binder-'));
  await build({
    root: fileURLToPath(new URL('./binder-page/', import.meta.url)),
    base: BARE,
    mode: 'production',
    logLevel: 'warn',
    configFile: false,
    build: { outDir: out, emptyOutDir: true, chunkSizeWarningLimit: 20_000 },
  });
  await context.route(`${origin}${BARE}**`, (route) => {
    const path = new URL(route.request().url()).pathname.slice(BARE.length) || 'index.html';
    return route.fulfill({ path: join(out, path) });
  });
  return () => rm(out, { recursive: true, force: true });
}

/** The project made on a second device of the account and sent to the server: the page receives it as a writer's other computer would send it. */
async function projectFromAnotherDevice(s: Stage): Promise<{ userId: string; projectId: string; big: BigProject }> {
  let token: string | null = null;
  const api = createApiClient({ baseUrl: s.server.url, auth: { kind: 'token', getToken: () => token } });
  const answer = await api.login({ email: EMAIL, password: PASSWORD, remember: true, device: { name: 'Portable', platform: 'linux', app_version: 'bench' } });
  token = (answer as { token?: string }).token ?? null;
  const userId = (answer as { user: { id: string } }).user.id;
  const workspace = createWorkspace(userId, new MemoryStorage(), { onError: (error) => console.error(error), sync: { api, tabs: { locks: null, channel: null } } });
  const projectId = await workspace.createProject({ title: 'Banc', type: 'blank', language: 'fr' });
  const open = await workspace.openProject(projectId);
  const big = fillBigProject(open.structure);
  await open.release();
  await workspace.flush();
  await workspace.sync.syncNow();
  await workspace.close();
  return { userId, projectId, big };
}

/** Waits until the page's store holds a row of `docName` in `table` (its updates, or its compacted snapshot in docs). */
async function untilStored(page: Page, docName: string, table: 'updates' | 'docs'): Promise<void> {
  for (let tries = 0; !(await deviceRows<{ docName: string }>(page, table)).some((row) => row.docName === docName); tries += 1) {
    if (tries > 600) throw new Error(`${docName} never reached the page's ${table}`);
    await page.waitForTimeout(100);
  }
}

/** The binder's scroller shows the row of `id` (a long binder draws the rows in view); the row is focused, untimed. */
async function focusRow(page: Page, id: string, index: number): Promise<void> {
  await page.evaluate(
    async ([id, index]) => {
      const row = () => document.querySelector<HTMLElement>(`[role="treeitem"][data-id="${id}"]`);
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      if (row() === null) {
        const any = document.querySelector<HTMLElement>('[role="treeitem"]')!;
        let scroller: HTMLElement | null = any.parentElement;
        while (scroller && !['auto', 'scroll'].includes(getComputedStyle(scroller).overflowY)) scroller = scroller.parentElement;
        scroller!.scrollTop = index * any.offsetHeight - 300;
        while (row() === null) await frame();
      } else {
        row()!.scrollIntoView({ block: 'center' });
      }
      row()!.focus();
      await frame();
      await frame();
    },
    [id, index] as const,
  );
}

/**
 * Times a key: from its event (its time stamp, when the input reached the
 * page) to the frame after `done` holds for the row of `id`.
 */
async function timedKey(page: Page, key: string, id: string, done: 'moved' | 'renamed', value: string): Promise<number> {
  await page.evaluate(
    ([key, id, done, value]) => {
      const w = window as unknown as { __key: Promise<number> };
      w.__key = new Promise((resolve, reject) => {
        let start: number | null = null;
        // The key itself, not the Alt pressed before it.
        const onKey = (event: KeyboardEvent) => {
          if (event.key !== key) return;
          start = event.timeStamp;
          removeEventListener('keydown', onKey, { capture: true });
        };
        addEventListener('keydown', onKey, { capture: true });
        const holds = () => {
          const row = document.querySelector(`[role="treeitem"][data-id="${id}"]`);
          if (row === null) return false;
          if (done === 'moved') return row.getAttribute('aria-posinset') === value;
          return row.querySelector('input') === null && row.querySelector('.om-bnode-title')?.textContent === value;
        };
        const guard = setTimeout(() => reject(new Error(`never ${done}: ${id}`)), 60_000);
        const observer = new MutationObserver(() => {
          if (start === null || !holds()) return;
          observer.disconnect();
          clearTimeout(guard);
          requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start!), 0));
        });
        observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
      });
    },
    [key.split('+').at(-1)!, id, done, value] as const,
  );
  await page.keyboard.press(key);
  return page.evaluate(() => (window as unknown as { __key: Promise<number> }).__key);
}

interface Changes {
  moves: number[];
  renames: number[];
}

/** A run of changes on one page: the same scenes moved and renamed on both pages, so both stay alike. */
async function changes(page: Page, order: readonly string[], scenes: readonly string[], run: number): Promise<Changes> {
  await page.bringToFront();
  const out: Changes = { moves: [], renames: [] };
  for (let k = 0; k < MOVES; k += 1) {
    const id = scenes[((run * MOVES + k) * 41) % scenes.length]!;
    await focusRow(page, id, order.indexOf(id));
    const [at, of] = await page.evaluate((id) => {
      const row = document.querySelector(`[role="treeitem"][data-id="${id}"]`)!;
      return [Number(row.getAttribute('aria-posinset')), Number(row.getAttribute('aria-setsize'))];
    }, id);
    if (at === of) continue;
    out.moves.push(await timedKey(page, 'Alt+ArrowDown', id, 'moved', String(at + 1)));
  }
  for (let k = 0; k < RENAMES; k += 1) {
    const id = scenes[((run * RENAMES + k) * 37 + 5) % scenes.length]!;
    const title = `Scène renommée ${run}.${k}`;
    await focusRow(page, id, order.indexOf(id));
    await page.keyboard.press('F2');
    await page.locator(`[role="treeitem"][data-id="${id}"] input`).waitFor();
    await page.keyboard.type(title);
    out.renames.push(await timedKey(page, 'Enter', id, 'renamed', title));
  }
  return out;
}

const spread = (values: readonly number[]) => {
  const [min, median, p95, max] = [0, 0.5, 0.95, 1].map((q) => quantile(values, q).toFixed(1).padStart(7));
  return `min ${min}  median ${median}  p95 ${p95}  max ${max} ms (${values.length})`;
};

test('binder of 2,003 rows on the editor page, real path', async () => {
  const outDir = await buildWeb();
  const s = await stage(outDir);
  let removeBare: (() => Promise<void>) | undefined;
  try {
    const context = await s.chromium.newContext({ locale: 'fr-FR', viewport: { width: 1440, height: 900 } });
    await context.addInitScript(watchBinder, VIEW_ROWS);
    removeBare = await serveBare(context, s.origin);
    const home = await context.newPage();
    await home.goto(`${s.origin}/app/register`);
    await register(home, 'Banc', EMAIL);
    const { userId, projectId, big } = await projectFromAnotherDevice(s);
    // The page's sync brings the project into its store.
    await home.waitForFunction((title) => [...document.querySelectorAll('.om-pcard')].some((card) => card.textContent?.includes(title)), 'Banc', { timeout: 60_000 });
    const structureDoc = `project:${projectId}`;
    await untilStored(home, structureDoc, 'updates');
    await home.evaluate(([key, open]) => localStorage.setItem(key, open), [expandedKey(projectId), JSON.stringify(big.containers)] as const);
    await home.close();

    const ours = `${s.origin}/app/p/${projectId}/n/${big.scenes[0]}`;
    const bare = `${s.origin}${BARE}index.html?db=ombrail-${userId}&project=${projectId}`;
    const loads = { ours: [] as number[], base: [] as number[] };
    for (let run = 0; run <= RUNS; run += 1) {
      const sides = run % 2 === 0 ? (['ours', 'base'] as const) : (['base', 'ours'] as const);
      for (const side of sides) {
        const page = await context.newPage();
        await page.goto(side === 'ours' ? ours : bare);
        const drawn = await page.evaluate(() => (window as unknown as { __binderDrawn: Promise<number> }).__binderDrawn);
        if (run > 0) loads[side].push(drawn);
        // A project just received is compacted into one snapshot at its first opening, as a writer's stays open
        // long enough for: the later loads read that snapshot.
        if (run === 0 && side === 'ours') await untilStored(page, structureDoc, 'docs');
        await page.close();
      }
    }

    const order: string[] = [];
    const walk = (node: { id: string; children: readonly { id: string; children: readonly unknown[] }[] }) => {
      order.push(node.id);
      node.children.forEach((child) => walk(child as never));
    };
    big.structure.sharedTree().forEach((root) => walk(root as never));
    const pages = { ours: await context.newPage(), base: await context.newPage() };
    await pages.ours.goto(ours);
    await pages.base.goto(bare);
    for (const page of Object.values(pages)) await page.evaluate(() => (window as unknown as { __binderDrawn: Promise<number> }).__binderDrawn);
    const edits = { ours: { moves: [], renames: [] } as Changes, base: { moves: [], renames: [] } as Changes };
    for (let run = 0; run < RUNS; run += 1) {
      const sides = run % 2 === 0 ? (['ours', 'base'] as const) : (['base', 'ours'] as const);
      for (const side of sides) {
        const done = await changes(pages[side], order, big.scenes, run);
        edits[side].moves.push(...done.moves);
        edits[side].renames.push(...done.renames);
      }
    }

    const load = loadavg().map((l) => l.toFixed(2)).join(' ');
    const line = (label: string, values: readonly number[], base?: readonly number[]) =>
      `  ${label.padEnd(56)} ${spread(values)}${base ? `  ×${(quantile(values, 0.5) / quantile(base, 0.5)).toFixed(2)} median` : ''}`;
    console.log(
      [
        '',
        `Binder of a 2,000-node project, 2,003 rows, on the real path (web build in Chromium ${s.chromium.browser.version()}, browser store, sync on loopback; load ${load} on ${availableParallelism()} cores)`,
        line('bare page: stored project → plain tree drawn (baseline)', loads.base),
        line('editor page: load → binder drawn', loads.ours, loads.base),
        line('plain tree: Alt+Down → drawn (baseline)', edits.base.moves),
        line('editor page binder: Alt+Down → drawn', edits.ours.moves, edits.base.moves),
        line('plain tree: rename, Enter → drawn (baseline)', edits.base.renames),
        line('editor page binder: rename, Enter → drawn', edits.ours.renames, edits.base.renames),
        'goals: load ≤ 2× the bare page; move and rename ≤ 1.5× the plain tree, p95 under 25 ms',
        '',
      ].join('\n'),
    );
    printRow('binder-load', 'ours', loads.ours);
    printRow('binder-load', 'base', loads.base);
    printRow('binder-move', 'ours', edits.ours.moves);
    printRow('binder-move', 'base', edits.base.moves);
    printRow('binder-rename', 'ours', edits.ours.renames);
    printRow('binder-rename', 'base', edits.base.renames);
  } finally {
    await s.close();
    await removeBare?.();
    await removeBuild(outDir);
  }
  // A hang guard: a web build and a dozen page loads on a busy machine take minutes.
}, 1_800_000);
