// npm run bench (apps/web): the library in Chromium on the web build against
// the local account server, each figure the median of several runs beside a
// baseline measured the same way in the same run:
// - first paint of a library of 300 projects (from navigation start to the
//   frame with its first cards, and to the one with all 300), beside an
//   empty library (to its first-book state painted); goal: under 200 ms.
//   The page's own cards are timed three ways, each run beside a plain page
//   of 300 cards loaded in the same round: its first card in its root (the
//   frame's, drawn before the page can be acted on), its first live card
//   (the page's own, in reach of the keyboard and the pointer) and all 300
//   live; goal: the live card within 1.5× the plain page's first card.
//   A first card is painted as the browser times it (element timing, the
//   frame's presentation), on both pages: the last start's picture of the
//   shelves is painted while the page's code still compiles, when no script
//   of the page can yet mark the frame. The next frame as the page's scripts
//   see it, and the page's own first card (in its root), are printed beside it.
//   The first frame holds a screenful: the bench says how many cards it had,
//   how many were on screen, and whether one lay below (nothing was missing);
//   and beside a plain page of 300 cards (static markup, no script);
// - a search keystroke over those 300 projects: from the key to the frame
//   that shows it in the box (goal: under 16 ms), and to the frame with the
//   shelves filtered, each beside the same keystroke in an empty library,
//   and the echo beside a bare search box on an empty page (the browser's
//   own floor: the wait for the next frame and its painting);
// - from create to the project route painted, beside opening an existing
//   project's route from the library; goal: under 150 ms.
import { availableParallelism, loadavg } from 'node:os';
import { runnerImport } from 'vite';

const PROJECTS = 300;
const RUNS = 9;
const KEYS = 20;
const load = async (path) => (await runnerImport(new URL(path, import.meta.url).pathname)).module;
const { buildWeb, fr, open, register, removeBuild, stage } = await load('../test/sign-in/harness.ts');
const { printRow } = await load('./rows.ts');
/**
 * The library page itself, in its root (the frame drawn before it is inert;
 * the last start's picture, outside the root, may be a drawing of the page
 * itself), and a card of it.
 */
const LIVE = '#root .om-wrap:not([inert])';
const LIVE_CARD = `${LIVE} .om-pcard`;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const spread = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return { min: sorted[0], median: median(sorted), max: sorted.at(-1) };
};

// Runs in the page before its scripts: marks, from navigation start, the
// frame after the first card is in the page, after the page's first live
// card is (`live`: not the inert frame drawn before it), and after all `want`
// live ones are (for 0, each is the first-book state).
function watchPaint({ want, live }) {
  const marks = {};
  // A first card painted before the page's scripts can run (the last start's
  // picture of the shelves, drawn while the page's code compiles, or a plain
  // page's markup) is timed by the browser: its text is tagged before any
  // paint (the plain page's in its markup), and the paint's time read back.
  const paints = [];
  const take = (entries) => entries.forEach((entry) => paints.push(entry.renderTime || entry.loadTime));
  const timing = new PerformanceObserver((list) => take(list.getEntries()));
  timing.observe({ type: 'element', buffered: true });
  const tagging = new MutationObserver(() => {
    const card = document.querySelector('.om-pcard:not(#root *)');
    if (!card || card.hasAttribute('elementtiming')) return;
    tagging.disconnect();
    for (const element of [card, ...card.querySelectorAll('*')]) element.setAttribute('elementtiming', 'card');
  });
  tagging.observe(document, { childList: true, subtree: true });
  window.__painted = new Promise((resolve) => {
    // What the first frame held, read once it is painted (outside the figure):
    // its cards, those on screen, and whether a card lies past the screen's
    // bottom (the frame had more than a screenful: nothing shown was missing).
    const contents = () => {
      const cards = [...document.querySelectorAll('.om-pcard')];
      const tops = cards.map((card) => card.getBoundingClientRect().top);
      return { cards: cards.length, onScreen: tops.filter((top) => top < innerHeight).length, filled: tops.some((top) => top >= innerHeight) };
    };
    const asked = new Set();
    const done = (waited = 0) => {
      if (![...asked].every((name) => marks[name] !== undefined) || marks.all === undefined) return;
      tagging.disconnect();
      take(timing.takeRecords());
      // The browser reports a paint some frames after it (at most a second is waited for it).
      if (paints.length === 0 && document.querySelector('[elementtiming]') && waited < 1000) {
        setTimeout(() => done(waited + 20), 20);
        return;
      }
      resolve({ ...marks, cardPainted: paints.length ? Math.min(...paints) : marks.first });
    };
    // The next frame after a change, as the page's scripts see it.
    const mark = (name) =>
      asked.add(name) &&
      requestAnimationFrame(() =>
        setTimeout(() => {
          marks[name] = performance.now();
          if (name === 'first') marks.frame = contents();
          if (name === 'all') done();
        }, 0),
      );
    const cards = (scope) =>
      want === 0 ? (document.querySelector(`${scope} [role="tabpanel"] .om-empty`) ? Infinity : 0) : document.querySelectorAll(`${scope} .om-pcard`).length;
    // The page's own cards are in its root, its live ones outside the frame; a static page has no root.
    const own = () => (document.getElementById('root') ? '#root' : ':root');
    const acting = () => (document.getElementById('root') ? live : ':root');
    const check = () => {
      if (!asked.has('first') && cards(':root') > 0) mark('first');
      if (!asked.has('page') && cards(own()) > 0) mark('page');
      if (!asked.has('live') && cards(acting()) > 0) mark('live');
      if (cards(acting()) >= want && cards(acting()) > 0) {
        observer.disconnect();
        mark('all');
        return true;
      }
      return false;
    };
    const observer = new MutationObserver(check);
    // A static page holds its cards already when its content is loaded.
    document.addEventListener('DOMContentLoaded', () => check() || observer.observe(document.body, { childList: true, subtree: true }));
  });
}

/** Creates a project through the application's own form (the workspace keeps it, as a writer's would be kept), up to its route. */
async function createProject(page, origin, title) {
  await page.goto(`${origin}/app/projects/new`);
  await page.getByLabel(fr('library.newProjectPage.titleLabel'), { exact: true }).fill(title);
  await page.getByRole('button', { name: fr('library.newProjectPage.create'), exact: true }).click();
  await page.waitForURL(/\/app\/p\/[0-9a-z]{26}(\/|$)/, { timeout: 60_000 });
}

/** A signed-in browser profile of a new account holding `count` projects, its library painted once. */
async function library(s, email, count) {
  const context = await s.context();
  await context.addInitScript(watchPaint, { want: count, live: LIVE });
  const page = await open(context, s.origin, '/register');
  await register(page, 'Bench', email);
  for (let i = 1; i <= count; i += 1) await createProject(page, s.origin, `Projet ${String(i).padStart(3, '0')}`);
  await page.goto(`${s.origin}/app/`);
  await page.waitForFunction(
    ([want, live]) => (want === 0 ? document.querySelector('[role="tabpanel"] .om-empty') !== null : document.querySelectorAll(live).length >= want),
    [count, LIVE_CARD],
    { timeout: 60_000 },
  );
  return { context, page };
}

/** A browser profile whose `path` answers a plain page of `count` cards: the floor of a first card painted. */
async function plainCards(s, path, count) {
  const context = await s.context();
  await context.addInitScript(watchPaint, { want: count, live: LIVE });
  const cards = Array.from(
    { length: count },
    // The first card's paint is timed by the browser, as the library's is.
    (_, i) => {
      const timed = i === 0 ? ' elementtiming="other"' : '';
      return `<article class="om-pcard"${timed}><h3${timed}>Projet ${String(i + 1).padStart(3, '0')}</h3><p${timed}>Roman · ${(i + 1) * 100} mots</p></article>`;
    },
  ).join('');
  const html = `<!doctype html><html lang="fr"><meta charset="utf-8"><title>Bibliothèque</title>
<style>body{font-family:sans-serif;margin:0}main{display:grid;grid-template-columns:repeat(auto-fill,minmax(220px,1fr));gap:16px;padding:24px}.om-pcard{border:1px solid #ccc;border-radius:8px;padding:12px;height:180px}</style>
<main>${cards}</main></html>`;
  await context.route(`${s.origin}${path}`, (route) => route.fulfill({ contentType: 'text/html; charset=utf-8', body: html }));
  return context;
}

/**
 * Loads of each page in turn (one, then the others, and again), so that a
 * machine busy for a while weighs on all alike; the first load of each is not counted.
 */
async function firstPaints(loads, origin) {
  const times = loads.map(() => []);
  for (let run = 0; run <= RUNS; run += 1) {
    for (const [i, [context, path]] of loads.entries()) {
      const page = await context.newPage();
      await page.goto(`${origin}${path}`);
      const painted = await page.evaluate(() => window.__painted);
      if (run > 0) times[i].push(painted);
      await page.close();
    }
  }
  return times.map((t) => ({
    first: median(t.map((m) => m.first)),
    frame: t[0].frame,
    painted: t.map((m) => m.cardPainted),
    page: t.map((m) => m.page),
    live: t.map((m) => m.live),
    all: t.map((m) => m.all),
  }));
}

/**
 * Keys typed into the library's search box, alternately a digit and its
 * removal: from the key to the frame that shows it in the box, and to the
 * frame after the shelves changed (a page without shelves: the box only).
 */
async function keystrokes(page) {
  const search = page.getByRole('searchbox');
  await search.focus();
  await page.evaluate(() => {
    window.__keys = [];
    const box = document.activeElement;
    const shelves = document.querySelector('[role="tabpanel"]');
    const nextFrame = (then) => requestAnimationFrame(() => setTimeout(then, 0));
    box.addEventListener('keydown', () => {
      const started = performance.now();
      const times = {};
      const settle = (name) => {
        times[name] = performance.now() - started;
        if (times.echo !== undefined && (times.list !== undefined || shelves === null)) window.__keys.push(times);
      };
      box.addEventListener('input', () => nextFrame(() => settle('echo')), { once: true });
      if (shelves === null) return;
      const observer = new MutationObserver(() => {
        observer.disconnect();
        nextFrame(() => settle('list'));
      });
      // A search hides and shows cards (a style) as well as adding and removing them.
      observer.observe(shelves, { childList: true, attributes: true, subtree: true });
    }, { capture: true });
  });
  for (let key = 0; key < KEYS; key += 1) {
    await page.keyboard.press(key % 2 === 0 ? '2' : 'Backspace');
    await page.waitForFunction((n) => window.__keys.length >= n, key + 1);
  }
  const times = (await page.evaluate(() => window.__keys)).slice(2);
  return { echo: median(times.map((t) => t.echo)), list: median(times.map((t) => t.list)) };
}

/** From a click to the frame after the project's route replaced the page it was on. */
async function toProjectRoute(page, click) {
  return page.evaluate(
    ([selector, text]) =>
      new Promise((resolve) => {
        const target = [...document.querySelectorAll(selector)].find((e) => e.textContent.trim() === text);
        const before = location.pathname;
        const started = performance.now();
        const observer = new MutationObserver(() => {
          if (!/^\/app\/p\/[0-9a-z]{26}(\/|$)/.test(location.pathname) || location.pathname === before) return;
          if (document.querySelector('#new-project-title, .om-pcard')) return;
          observer.disconnect();
          requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - started), 0));
        });
        observer.observe(document.body, { childList: true, subtree: true });
        target.click();
      }),
    click,
  );
}

const outDir = await buildWeb();
const s = await stage(outDir);
try {
  const full = await library(s, 'full@example.test', PROJECTS);
  const empty = await library(s, 'empty@example.test', 0);
  const plain = await plainCards(s, '/plain-library', PROJECTS);
  const paint = await firstPaints([[full.context, '/app/'], [empty.context, '/app/'], [plain, '/plain-library']], s.origin);
  const keys = [await keystrokes(full.page), await keystrokes(empty.page)];
  // The browser's own floor: a bare search box on an empty page, no script behind it.
  const bare = await full.context.newPage();
  await bare.setContent('<input type="search" aria-label="bare">');
  keys.push(await keystrokes(bare));
  await bare.close();

  const creates = [];
  const opens = [];
  for (let run = 0; run <= RUNS; run += 1) {
    await empty.page.goto(`${s.origin}/app/projects/new`);
    await empty.page.getByLabel(fr('library.newProjectPage.titleLabel'), { exact: true }).fill(`Essai ${run}`);
    const created = await toProjectRoute(empty.page, ['button', fr('library.newProjectPage.create')]);
    await empty.page.goto(`${s.origin}/app/`);
    // The page's own cards: the frame before it draws them too, not yet to be acted on.
    await empty.page.locator(LIVE_CARD).first().waitFor();
    const opened = await toProjectRoute(empty.page, ['.om-pcard-title a', `Essai ${run}`]);
    if (run > 0) creates.push(created), opens.push(opened);
  }
  const route = [median(creates), median(opens)];

  const line = (label, value, goal = '') => console.log(`  ${label.padEnd(52)}${value.toFixed(1).padStart(9)} ms${goal}`);
  console.log(`library in Chromium, web build (medians: ${RUNS} page loads, ${KEYS - 2} keys, ${RUNS} creations)`);
  line(`first card painted, ${PROJECTS} projects`, median(paint[0].painted), ' (goal: under 200 ms)');
  line(`  the next frame after it, as the page's scripts see it`, paint[0].first);
  line('first paint, empty library (baseline)', median(paint[1].painted));
  line(`  the page's own empty shelf (in its root), next frame`, median(paint[1].page));
  line(`  its live empty shelf (the page itself), next frame`, median(paint[1].live));
  line(`first card painted, a plain page of ${PROJECTS} cards (baseline)`, median(paint[2].painted));
  line('  the next frame after it, as its scripts see it', paint[2].first);
  const { frame } = paint[0];
  console.log(`    its first frame: ${frame.cards} cards, ${frame.onScreen} on screen${frame.filled ? ', more below' : ', none below: the screen was not filled'}`);
  line(`search keystroke shown, ${PROJECTS} projects`, keys[0].echo, ' (goal: under 16 ms)');
  line('search keystroke shown, empty library (baseline)', keys[1].echo);
  line('  a bare search box (baseline)', keys[2].echo);
  line(`  its filtered shelves painted, ${PROJECTS} projects`, keys[0].list);
  line('  its search empty state, empty library (baseline)', keys[1].list);
  line('create to the project route', route[0], ' (goal: under 150 ms)');
  line('opening a project from the library (baseline)', route[1]);
  // The page's own cards, each load beside the plain page's loaded in the same round.
  const plainFirst = spread(paint[2].painted);
  const range = (label, values, goal = '') => {
    const s = spread(values);
    const shown = [s.min, s.median, s.max].map((v) => v.toFixed(0).padStart(5)).join(' /');
    console.log(`  ${label.padEnd(44)}${shown} ms  ${(s.median / plainFirst.median).toFixed(2)}×${goal}`);
  };
  console.log(`library of ${PROJECTS}, min / median / max of ${RUNS} loads, each beside the plain page's in the same round (load average ${loadavg()[0].toFixed(1)} on ${availableParallelism()} cores)`);
  range(`the page's own first card (in its root)`, paint[0].page);
  range('its first live card (the page itself)', paint[0].live, '  (goal: ≤ 1.5×)');
  range(`all ${PROJECTS} live cards`, paint[0].all);
  range(`plain page of ${PROJECTS} cards, first card (baseline)`, paint[2].painted);
  printRow('library-first-card', 'ours', paint[0].painted);
  printRow('library-first-card', 'base', paint[2].painted);
  printRow('library-live-card', 'ours', paint[0].live);
  printRow('library-live-card', 'base', paint[2].painted);
} finally {
  await s.close();
  await removeBuild(outDir);
}
