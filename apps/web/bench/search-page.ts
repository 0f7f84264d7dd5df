// The search page on the real path: the web build in Chromium, signed in to
// the local account server, over a project of 200,000 words that another
// device of the account wrote and sent (400 texts: scenes and notes in the
// binder, world notes, sources and quotations). The page pulls it into its
// own store and builds its index as it does for a writer; the search is then
// opened again, reading the index it stored, as on a writer's next visit.
// Queries are typed with real keys, letter by letter at a fast writer's
// pace, each key timed from the browser taking it to the frame after its
// hits are drawn. Beside it, in the same browser and the same runs (the first
// side alternating), a bare page: a search box over a MiniSearch index of the
// same texts with the same options, drawing its fifty hits at each key. One
// p95 per side and run; goal ≤ 1.5× the bare page and p95 < 50 ms.
import { ProjectResearch, ProjectStructure, ProjectWorld, contentOf, nodeFromJson, projectDocName, textDocName, type SearchDocument } from '@ombrail/core';
import type { Page } from 'playwright-core';
import { test } from 'vitest';
import { searchProject } from '../../../packages/core/bench/search-project';
import { SimDevice } from '../../../tests/server/test/sync-device';
import { serveBuiltPage } from '../test/built-page';
import { buildWeb, createNovel, deviceRows, register, removeBuild, stage, synced, type Stage } from '../test/sign-in/harness';
import { printRow, quantile } from './rows';

/** 400 texts of 500 words. */
const TEXTS = 400;
const RUNS = 7;
/** Queries typed per run and side, taken in turn from the project's lists. */
const PER_RUN = { content: 6, short: 2, common: 2 };
/** A fast writer's pace: a key no sooner than this after the one before. */
const KEY_GAP_MS = 120;
const EMAIL = 'search-bench@example.test';
const FIELD = '.om-app-content input[type="search"]';

/** A text's words as paragraphs of a hundred, as the editor keeps them. */
function paragraphs(text: string) {
  const words = text.split(' ');
  const blocks = [];
  for (let at = 0; at < words.length; at += 100) {
    blocks.push(nodeFromJson({ type: 'paragraph', content: [{ type: 'text', text: words.slice(at, at + 100).join(' ') }] }));
  }
  return blocks;
}

/** Another device of the account writes the project's texts and sends them to the server. */
async function seed(s: Stage, projectId: string, documents: readonly SearchDocument[]): Promise<void> {
  const device = await SimDevice.sign(s.server, { email: EMAIL, name: 'Seed' });
  try {
    await device.engine.syncNow();
    const texts: [string, string][] = [];
    await device.edit(projectId, projectDocName(projectId), (doc) => {
      const structure = new ProjectStructure(doc);
      const world = new ProjectWorld(doc);
      const research = new ProjectResearch(doc);
      world.ensureDefaultTemplates('fr');
      const templateId = world.templates()[0]!.id;
      const roots = structure.roots();
      let chapter = '';
      let scenes = 0;
      let source = '';
      for (const document of documents) {
        switch (document.kind) {
          case 'scene':
          case 'note': {
            if (document.kind === 'scene' && scenes++ % 20 === 0) {
              chapter = structure.addNode({ type: 'chapter', title: `Chapitre ${Math.ceil(scenes / 20)}`, position: { parentId: roots.manuscript } });
            }
            const parentId = document.kind === 'scene' ? chapter : roots.research!;
            const id = structure.addNode({ type: document.kind, title: document.title, position: { parentId } });
            structure.updateNode(id, { keywords: [...(document.tags ?? [])] });
            texts.push([structure.node(id)!.docId!, document.text]);
            break;
          }
          case 'entity':
            world.addEntity({ templateId, name: document.title, summary: document.text });
            break;
          case 'source':
            source = research.addSource({ kind: 'note', title: document.title, notes: document.text });
            break;
          case 'quote':
            research.addQuote({ sourceId: source, text: document.text });
            break;
        }
      }
      structure.dispose();
      world.dispose();
      research.dispose();
    });
    for (const [docId, text] of texts) await device.edit(projectId, textDocName(docId), (doc) => contentOf(doc).insert(0, paragraphs(text)));
    await device.engine.syncNow();
  } finally {
    await device.close();
  }
}

interface KeyTimer {
  arm(): void;
  drawn(): Promise<number>;
  settled(): boolean;
}

declare global {
  interface Window {
    keyTimer: KeyTimer;
  }
}

/**
 * Installs the key timer in a page (the application or the bare one, which
 * share the field's and the status line's places): the next key, from the
 * moment the browser took it (its keydown, or its text input when typed as
 * text alone), until the frame after the status line names the field's query,
 * its hits drawn with it.
 */
function installTimer(): void {
  const field = () => document.querySelector<HTMLInputElement>('.om-app-content input[type="search"]')!;
  const status = () => document.querySelector('.om-app-content [role="status"]')?.textContent ?? '';
  // "… pour « nuit »", with the language's own spaces.
  const settled = () => {
    const query = field().value.trim();
    return query === '' ? !status().includes('«') : /«\s(.*)\s»$/u.exec(status())?.[1] === query;
  };
  const shown = () =>
    new Promise<void>((resolve) => {
      const check = () => {
        if (!settled()) return;
        observer.disconnect();
        resolve();
      };
      const observer = new MutationObserver(check);
      observer.observe(document.body, { subtree: true, childList: true, characterData: true });
      // A key that changes no hit (a space after a word) changes nothing to observe.
      setTimeout(check, 0);
    });
  const painted = () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  let armed: Promise<number> | null = null;
  window.keyTimer = {
    arm() {
      let start = Number.NaN;
      const taken = (event: Event) => {
        if (Number.isNaN(start)) start = event.timeStamp;
      };
      addEventListener('keydown', taken, true);
      addEventListener('beforeinput', taken, true);
      armed = new Promise<void>((resolve) => field().addEventListener('input', () => resolve(), { once: true }))
        .then(shown)
        .then(painted)
        .then(() => performance.now() - start)
        .finally(() => {
          removeEventListener('keydown', taken, true);
          removeEventListener('beforeinput', taken, true);
        });
    },
    drawn() {
      if (!armed) throw new Error('nothing armed');
      // A hang guard that says what the page showed.
      const guard = new Promise<never>((_, reject) => setTimeout(() => reject(new Error(`never drawn: "${field().value}", status "${status()}"`)), 60_000));
      return Promise.race([armed, guard]);
    },
    settled,
  };
}

/** Types `query` letter by letter into the emptied field: each key's time until its hits are drawn. */
async function typeQuery(page: Page, query: string): Promise<number[]> {
  await page.locator(FIELD).focus();
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  await page.waitForFunction(() => window.keyTimer.settled());
  const times: number[] = [];
  let last = 0;
  for (const letter of query) {
    const early = last + KEY_GAP_MS - Date.now();
    if (early > 0) await new Promise((resolve) => setTimeout(resolve, early));
    await page.evaluate(() => window.keyTimer.arm());
    last = Date.now();
    // A key on the layout is pressed; any other letter comes as typed text, as an input method gives it.
    await page.keyboard.type(letter);
    times.push(await page.evaluate(() => window.keyTimer.drawn()));
  }
  return times;
}

test('search page on the real path: 200,000 words, real keys, beside a bare MiniSearch page', async () => {
  // Vitest's NODE_ENV would bundle React's development build.
  process.env.NODE_ENV = 'production';
  const { documents, contentQueries, shortQueries, commonQueries } = searchProject(TEXTS);
  const words = documents.reduce((sum, document) => sum + document.text.split(' ').length, 0);
  // A word every text holds: once the page finds it in all of them, its index has the whole project.
  const everywhere = documents[0]!.text.split(' ').find((word) => documents.every((document) => document.text.split(' ').includes(word)))!;
  const outDir = await buildWeb();
  const bare = await serveBuiltPage(new URL('./search-page/', import.meta.url), { mode: 'production' });
  const s = await stage(outDir);
  try {
    const viewport = { width: 1440, height: 900 };
    const context = await s.chromium.newContext({ locale: 'fr-FR', viewport });
    const ours = await context.newPage();
    ours.on('pageerror', (error) => console.error(error));
    await ours.goto(`${s.origin}/app/register`);
    await register(ours, 'Banc', EMAIL);
    const { projectId } = await createNovel(ours, s.origin, 'Le Phare');
    // The new project has reached the server before the other device asks for it.
    await synced(ours);
    let begin = performance.now();
    await seed(s, projectId, documents);
    const sent = performance.now() - begin;

    // The page pulls the project at its next cycle, keeps it and indexes it; the index it stores is read on the next visit.
    begin = performance.now();
    const searchPage = `${s.origin}/app/p/${projectId}/search`;
    await ours.goto(`${searchPage}?q=${encodeURIComponent(everywhere)}`);
    await ours.waitForFunction(
      (n) => {
        const chips = [...document.querySelectorAll('.om-app-content [role="group"] button')];
        return chips.map((chip) => Number(/·\s*(\d+)/u.exec(chip.textContent ?? '')?.[1] ?? 0)).reduce((a, b) => a + b, 0) >= n;
      },
      documents.length,
      { timeout: 600_000, polling: 250 },
    );
    const indexed = performance.now() - begin;
    await waitStored(ours, projectId);
    await ours.goto(searchPage);
    await ours.locator(FIELD).waitFor();
    await ours.waitForFunction(() => document.querySelector('.om-app-content [role="status"]')?.textContent?.includes('Tapez') === true);
    await ours.evaluate(installTimer);

    const baseContext = await s.chromium.newContext({ locale: 'fr-FR', viewport });
    const base = await baseContext.newPage();
    base.on('pageerror', (error) => console.error(error));
    await base.goto(bare.address);
    await base.evaluate((texts) => window.bareSearch.load(texts), documents);
    await base.evaluate(installTimer);

    const typeAll = async (page: Page, queries: readonly string[]) => {
      const times: number[] = [];
      for (const query of queries) {
        times.push(...(await typeQuery(page, query)));
        // The pause after a query: the page writes it into the address.
        if (page === ours) await ours.waitForFunction((q) => new URLSearchParams(location.search).get('q') === q, query.trim());
      }
      return times;
    };
    // Warm-up: the page's first keys, and its index's check against the stored texts in the background.
    const warm = [...contentQueries.slice(-3), shortQueries.at(-1)!];
    await typeAll(ours, warm);
    await typeAll(base, warm);

    console.log(`\nSearch page on the real path (Chromium ${s.chromium.browser.version()}, web build, local account server)`);
    console.log(`  ${words.toLocaleString('en')} words in ${documents.length} texts: sent by another device in ${(sent / 1000).toFixed(1)} s, pulled and indexed by the page in ${(indexed / 1000).toFixed(1)} s`);
    const all = { ours: [] as number[], base: [] as number[] };
    for (let run = 0; run < RUNS; run += 1) {
      const take = (list: readonly string[], n: number) => list.slice(run * n, (run + 1) * n);
      const queries = [...take(contentQueries, PER_RUN.content), ...take(shortQueries, PER_RUN.short), ...take(commonQueries, PER_RUN.common)];
      const times = { ours: [] as number[], base: [] as number[] };
      for (const side of run % 2 === 0 ? (['ours', 'base'] as const) : (['base', 'ours'] as const)) {
        times[side] = await typeAll(side === 'ours' ? ours : base, queries);
        all[side].push(...times[side]);
      }
      printRow('search-page-keys', 'ours', [quantile(times.ours, 0.95)]);
      printRow('search-page-keys', 'base', [quantile(times.base, 0.95)]);
      console.log(
        `  run ${run + 1}: ${times.ours.length} keys   page: median ${quantile(times.ours, 0.5).toFixed(1).padStart(5)} ms, p95 ${quantile(times.ours, 0.95).toFixed(1).padStart(5)} ms` +
          `   bare page: median ${quantile(times.base, 0.5).toFixed(1).padStart(5)} ms, p95 ${quantile(times.base, 0.95).toFixed(1).padStart(5)} ms`,
      );
    }
    const ratio = quantile(all.ours, 0.95) / quantile(all.base, 0.95);
    console.log(`  all runs: page p95 ${quantile(all.ours, 0.95).toFixed(1)} ms, bare page p95 ${quantile(all.base, 0.95).toFixed(1)} ms, ${ratio.toFixed(2)}× (goal ≤ 1.5× and p95 < 50 ms)`);
    await context.close();
    await baseContext.close();
  } finally {
    await s.close();
    await bare.close();
    await removeBuild(outDir);
  }
}, 1_800_000);

/** Waits until the page's store holds the project's search index, as the search service writes it once building is over. */
async function waitStored(page: Page, projectId: string): Promise<void> {
  for (;;) {
    const rows = await deviceRows<{ projectId: string }>(page, 'searchIndexes');
    if (rows.some((row) => row.projectId === projectId)) return;
    await page.waitForTimeout(500);
  }
}
