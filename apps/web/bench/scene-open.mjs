// npm run bench (apps/web): opening a scene in Chromium, on the web build
// against the local account server, the way a writer does it: a project of
// 20,000-word scenes written through the page (its browser store, its sync
// and its search indexing running), a real click on a scene's binder row, up
// to the frame that shows that scene's text, editable. Cold: a scene not yet
// opened since the page loaded; warm: the scene left moments before. Beside
// it, in a page of the same browser (a profile of its own, so a renderer
// of its own), alternated with each open: a bare
// starter kit + collaboration editor made on a document already holding the
// same text, up to its first frame. Min / median / max of the runs, the goal
// beside, and "ROW" lines for scripts/bench-table.mjs. Figures are printed,
// never asserted.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, relative, resolve } from 'node:path';
import { build, runnerImport } from 'vite';

const RUNS = Math.max(5, Number(process.env.OMBRAIL_SCENE_OPEN_RUNS ?? 7) || 7);
const load = async (path) => (await runnerImport(new URL(path, import.meta.url).pathname)).module;
const { buildWeb, createNovel, fr, register, removeBuild, stage, stored, synced } = await load('../test/sign-in/harness.ts');
const { markOf, paragraphsOf, reportSceneOpen } = await load('./scene-open/shared.ts');

const TEXT = '.om-app-content .ProseMirror';

/** The bare page, built as it ships, into a folder of its own. */
async function buildBare() {
  const outDir = await mkdtemp(join(tmpdir(), 'ombrail-scene-open-'));
  await build({
    root: new URL('./scene-open/', import.meta.url).pathname,
    base: './',
    mode: 'production',
    configFile: false,
    logLevel: 'warn',
    build: { outDir, emptyOutDir: true, chunkSizeWarningLimit: 20_000 },
  });
  return outDir;
}

/** Writes the scene's whole text through the page's editor, in one change, as a paste would. */
async function fill(page, index) {
  await page.waitForFunction((selector) => document.querySelector(selector)?.editor?.isEditable === true, TEXT);
  await page.evaluate(
    ([selector, paragraphs]) => {
      const { editor } = document.querySelector(selector);
      const content = paragraphs.map((text) => ({ type: 'paragraph', content: [{ type: 'text', text }] }));
      editor.commands.insertContentAt({ from: 0, to: editor.state.doc.content.size }, content);
    },
    [TEXT, paragraphsOf(index)],
  );
}

/**
 * The page at rest: for 2 s in a row no 50 ms timer of its came more than
 * 100 ms late (the writing, the sync and the indexing of the texts over).
 */
async function quiet(page) {
  for (;;) {
    const late = await page.evaluate(async () => {
      let worst = 0;
      for (let tick = 0; tick < 40; tick++) {
        const asked = performance.now();
        await new Promise((resolve) => setTimeout(resolve, 50));
        worst = Math.max(worst, performance.now() - asked - 50);
      }
      return worst;
    });
    if (late < 100) return;
  }
}

/**
 * A real click in the middle of the scene's binder row; from the pointer
 * going down to the frame after the page shows that scene's text, editable.
 */
async function clickOpen(page, id, mark) {
  await page.evaluate(
    ([selector, wanted]) => {
      window.__opened = new Promise((resolve) => {
        let down = 0;
        addEventListener('pointerdown', (event) => (down = event.timeStamp), { capture: true, once: true });
        const ready = () => {
          const text = document.querySelector(selector);
          return text?.getAttribute('contenteditable') === 'true' && text.firstElementChild?.textContent.startsWith(wanted) === true;
        };
        const observer = new MutationObserver(() => {
          if (!ready()) return;
          observer.disconnect();
          requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - down), 0));
        });
        observer.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['contenteditable'] });
      });
    },
    [TEXT, mark],
  );
  const box = await page.locator(`.om-app-binder [role="treeitem"][data-id="${id}"]`).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  return page.evaluate(() => window.__opened);
}

const [outDir, bareDir] = await Promise.all([buildWeb(), buildBare()]);
const s = await stage(outDir);
try {
  const viewport = { width: 1440, height: 900 };
  const context = await s.chromium.newContext({ locale: 'fr-FR', viewport });
  // The bare page is served beside the program's pages, from its own build,
  // in a profile of its own: sharing the page's renderer (one origin, one
  // process), its frames held the page's next frame back by up to a second.
  const bareContext = await s.chromium.newContext({ locale: 'fr-FR', viewport });
  await bareContext.route(`${s.origin}/bare-scene/**`, (route) => {
    const file = resolve(bareDir, new URL(route.request().url()).pathname.slice('/bare-scene/'.length));
    if (relative(bareDir, file).startsWith('..')) return route.abort();
    return route.fulfill({ path: file });
  });
  const page = await context.newPage();
  await page.goto(`${s.origin}/app/register`);
  await register(page, 'Bench', 'scene-open@example.test');

  // The project: a scene per cold open, and the scene the warm opens go back to.
  const { projectId, sceneId } = await createNovel(page, s.origin, 'La Marée');
  const ids = [sceneId];
  await fill(page, 0);
  for (let index = 1; index <= RUNS + 1; index += 1) {
    const before = page.url();
    await page.locator('.om-app-binder').getByRole('button', { name: fr('ui.binder.add') }).click();
    await page.getByRole('menuitem', { name: fr('project.add.scene') }).click();
    await page.waitForURL((url) => url.href !== before);
    ids.push(/\/n\/([0-9a-z]{26})$/.exec(page.url())[1]);
    await fill(page, index);
  }
  await stored(page);
  await synced(page);

  // A fresh page load: no text but the first is open in it.
  await page.goto(`${s.origin}/app/p/${projectId}/n/${ids[0]}`);
  await page.waitForFunction(([selector, mark]) => document.querySelector(selector)?.textContent.startsWith(mark), [TEXT, markOf(0)]);
  await page.locator(`.om-app-binder [role="treeitem"][data-id="${ids[1]}"]`).waitFor();
  const bare = await bareContext.newPage();
  await bare.goto(`${s.origin}/bare-scene/index.html`);
  await bare.waitForFunction(() => 'bare' in window);
  const text = paragraphsOf(0);

  const times = { cold: [], warm: [], baseCold: [], baseWarm: [] };
  // Run 0 warms the browser up and is not counted.
  for (let run = 0; run <= RUNS; run += 1) {
    await quiet(page);
    const baseCold = await bare.evaluate((paragraphs) => window.bare.open(paragraphs), text);
    const cold = await clickOpen(page, ids[run + 1], markOf(run + 1));
    // At once back to the scene left moments before, still held by the page.
    const warm = await clickOpen(page, ids[0], markOf(0));
    const baseWarm = await bare.evaluate((paragraphs) => window.bare.open(paragraphs), text);
    if (run === 0) continue;
    Object.entries({ cold, warm, baseCold, baseWarm }).forEach(([name, value]) => times[name].push(value));
    console.log(`  run ${run}: cold ${cold.toFixed(1)} ms (bare ${baseCold.toFixed(1)}), warm ${warm.toFixed(1)} ms (bare ${baseWarm.toFixed(1)})`);
  }

  reportSceneOpen('in Chromium, web build with its store, sync and search', times, { cold: 'chromium-scene-open', warm: 'chromium-scene-open-warm' });
} finally {
  await s.close();
  await Promise.all([removeBuild(outDir), rm(bareDir, { recursive: true, force: true })]);
}
