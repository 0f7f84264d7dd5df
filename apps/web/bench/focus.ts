// Focus mode on a 20,000-word scene (1,000 paragraphs) in headless Chromium,
// each figure beside a bare Tiptap + Yjs editor on the same text in the same
// run: the route change to the editable text (caret placed, first key
// painted), cold (a fresh page) and warm; 500 keys, the dispatch (applied,
// view updated) and the next frame, median and p95. Then the "@" suggestions
// over 2,000 entities beside a bare prefix filter of their names. The page is
// bench/focus, built with production React and served on loopback.
import { ProjectWorld } from '@ombrail/core';
import { performance } from 'node:perf_hooks';
import type { Page } from 'playwright-core';
import { test } from 'vitest';
import * as Y from 'yjs';
import { suggestEntities } from '../src/pages/project/editor/useEditorLinks';
import { withBuiltPage } from './built-page';
import type { Figures, KeyFigures } from './focus/page';

const WARM_OPENS = 5;
const KEY_RUNS = 3;
const WARM_UP = 100;
const KEYS = 500;
const ENTITIES = 2_000;
const QUERIES = 2_000;

const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1]!;
const ms = (value: number) => `${value.toFixed(2).padStart(8)} ms`;
const ratio = (ours: number, bare: number) => `${(ours / bare).toFixed(2)}x`;

function percentiles(values: number[]): Figures {
  const sorted = [...values].sort((a, b) => a - b);
  return { p50: sorted[sorted.length >> 1]!, p95: sorted[Math.floor(sorted.length * 0.95)]! };
}

async function freshPage(open: () => Promise<Page>): Promise<Page> {
  const page = await open();
  await page.waitForFunction(() => 'focusBench' in window);
  await page.evaluate(() => window.focusBench.setup());
  return page;
}

test('focus mode', async () => {
  await withBuiltPage('focus', async ({ address, chromium }) => {
    const context = await chromium.newContext({ viewport: { width: 1400, height: 900 } });
    const open = async () => {
      const page = await context.newPage();
      await page.goto(address);
      return page;
    };

    // Cold: each in a page of its own, the first thing it does.
    const coldFocusPage = await freshPage(open);
    const coldFocus = await coldFocusPage.evaluate(() => window.focusBench.openFocus());
    await coldFocusPage.close();
    const coldBarePage = await freshPage(open);
    const coldBare = await coldBarePage.evaluate(() => window.focusBench.openBare());
    await coldBarePage.close();

    const page = await freshPage(open);
    await page.evaluate(async () => {
      await window.focusBench.openFocus();
      await window.focusBench.leaveFocus();
      await window.focusBench.openBare();
      window.focusBench.closeBare();
    });
    const warmFocus: number[] = [];
    const warmBare: number[] = [];
    for (let run = 0; run < WARM_OPENS; run++) {
      warmFocus.push(await page.evaluate(async () => {
        const spent = await window.focusBench.openFocus();
        await window.focusBench.leaveFocus();
        return spent;
      }));
      warmBare.push(await page.evaluate(async () => {
        const spent = await window.focusBench.openBare();
        window.focusBench.closeBare();
        return spent;
      }));
    }

    const focusKeys: KeyFigures[] = [];
    const bareKeys: KeyFigures[] = [];
    for (let run = 0; run < KEY_RUNS; run++) {
      focusKeys.push(await page.evaluate(([w, k]) => window.focusBench.keysFocus(w, k), [WARM_UP, KEYS] as const));
      bareKeys.push(await page.evaluate(([w, k]) => window.focusBench.keysBare(w, k), [WARM_UP, KEYS] as const));
    }
    const keyFigure = (runs: KeyFigures[], part: 'dispatch' | 'paint', p: 'p50' | 'p95') => median(runs.map((run) => run[part][p]));

    console.log(`focus mode, 20,000-word scene, headless Chromium (bare: Tiptap starter kit + Yjs binding, same text, same run)`);
    console.log(`                                     focus page        bare editor   ratio (goal: at most 1.3x)`);
    console.log(`  open, cold                      ${ms(coldFocus)}   ${ms(coldBare)}   ${ratio(coldFocus, coldBare)}`);
    const [wf, wb] = [median(warmFocus), median(warmBare)];
    console.log(`  open, warm (median of ${WARM_OPENS})       ${ms(wf)}   ${ms(wb)}   ${ratio(wf, wb)}`);
    for (const part of ['dispatch', 'paint'] as const) {
      for (const p of ['p50', 'p95'] as const) {
        const [ours, bare] = [keyFigure(focusKeys, part, p), keyFigure(bareKeys, part, p)];
        const goal = part === 'dispatch' && p === 'p95' ? ' (goal: p95 below 4 ms; bound 16 ms)' : '';
        console.log(`  key ${part.padEnd(8)} ${p}, ${KEYS} keys   ${ms(ours)}   ${ms(bare)}   ${ratio(ours, bare)}${goal}`);
      }
    }
  });

  // "@" and three letters over 2,000 entities.
  const world = new ProjectWorld(new Y.Doc());
  world.ensureDefaultTemplates('fr');
  const template = world.templates()[0]!;
  const syllables = ['ma', 'ri', 'lo', 'be', 'ta', 'ne', 'ché', 'ul', 'so', 'vi'];
  for (let i = 0; i < ENTITIES; i++) {
    const name = `${syllables[i % 10]}${syllables[Math.floor(i / 10) % 10]}${syllables[Math.floor(i / 100) % 10]} ${i}`;
    world.addEntity({ templateId: template.id, name: name[0]!.toUpperCase() + name.slice(1) });
  }
  const queries = Array.from({ length: QUERIES }, (_, i) => `${syllables[i % 10]}${syllables[(i * 3) % 10]![0]}`);
  const names = world.entities().map((entity) => entity.name);
  const time = (run: (query: string) => unknown) =>
    percentiles(
      queries.map((query) => {
        const start = performance.now();
        run(query);
        return performance.now() - start;
      }),
    );
  time((query) => suggestEntities(world, query));
  const ours = time((query) => suggestEntities(world, query));
  const bare = time((query) => names.filter((name) => name.toLowerCase().startsWith(query)).slice(0, 8));
  console.log(`"@" + 3 letters over ${ENTITIES.toLocaleString('en')} entities (${QUERIES} queries; bare: lower-case prefix filter of the names)`);
  console.log(`  p50                             ${ms(ours.p50)}   ${ms(bare.p50)}`);
  console.log(`  p95                             ${ms(ours.p95)}   ${ms(bare.p95)}   (goal: p95 below 2 ms)`);
});
