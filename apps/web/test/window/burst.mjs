// A burst of typing at 50 characters a second in the real window (run by
// burst.sh), on the editor page and in focus mode: every key arrives. Figures
// (measures, not checks: they depend on the machine's load), each page beside
// a bare editor ("bare_editor": the page's editor library and collaboration
// binding alone) and a bare editable element ("bare") typed into the same way
// in the same window, as "<page>_first" (the program's first burst) and
// "<page>_then" (after a burst on the other page):
//   "FIGURE <page>_rate_cps <n>": the pace the keys were sent at;
//   "FIGURE <page>_behind_ms <ms>": the screen behind once the burst ended
//   (from the last key going down to the frame showing the whole burst);
//   "FIGURE <page>_longest_frame_ms <ms>": the longest gap between two
//   frames during the burst;
//   "FIGURE <page>_last_key_ms <ms>": from the last key going down to the
//   page's keydown for it (the part of "behind" spent before the page
//   handles the key);
//   "FIGURE <page>_page_cpu_ms <ms>", "FIGURE <page>_window_cpu_ms <ms>":
//   processor time the page's process and the window's own process used from
//   just before the first key until the journey saw the frame showing the
//   whole burst (where the excess over the yardsticks went).
// Checks too that a page's scroller, once the text overflows it, shows a drawn
// scroll bar. Prints "PASS <check>" or "FAIL <check> ..." lines.
//   node burst.mjs <window test program> <account origin>
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { caretAtEndScript, check, drive, journey, journeyArgs, load, newProject, register, start, until } from './driver.mjs';
import { windowId } from './frame.mjs';

const { program, port } = journeyArgs();
const fr = (await load('packages/i18n/src/index.ts')).createTranslator('fr').t;
const { applyTypography } = await load('packages/core/src/index.ts');
/** Characters a second, sent by one process at their scheduled moments (keys.py). */
const RATE = 50;
// Accents and apostrophes, typed on a French keyboard: the page turns each
// apostrophe into a typographic one as it is typed, the bare element does not.
const BURST = "La marée montait lentement sur les quais de pierre et le vent d'ouest chassait la neige vers les toits gris de l'église où l'été était déjà loin";
const SHOWN_BY_PAGE = applyTypography(BURST, 'fr');

// What the bursts are typed into, as expressions run in the page: the
// page's text, and over it the yardsticks of the same window.
const TARGETS = {
  page: "document.querySelector('.ProseMirror')",
  bare: "document.getElementById('burst-bare')",
  bareEditor: "document.querySelector('#burst-bare-editor .ProseMirror')",
};
const OVER_PAGE = 'position: fixed; inset: 20px; z-index: 10000; background: white; color: black; padding: 16px; font: 18px serif';

// A bare editable element: the window's own typing.
const BARE = `
  let bare = document.getElementById('burst-bare');
  if (!bare) {
    bare = document.createElement('div');
    bare.id = 'burst-bare';
    bare.contentEditable = 'true';
    bare.style.cssText = '${OVER_PAGE}';
    document.body.append(bare);
  }
  return true;`;

// A bare editor of the same editor library and collaboration binding the
// page runs, on a document of its own: only the document, paragraph and text
// nodes, none of the page's own extensions. Made from the page's editor,
// which the bundle exposes on its element, so it is the same code.
const BARE_EDITOR = `
  if (document.getElementById('burst-bare-editor')) return true;
  const page = document.querySelector('.ProseMirror')?.editor;
  if (!page) return null;
  const pick = (name) => page.extensionManager.extensions.find((extension) => extension.name === name);
  const collaboration = pick('collaboration');
  const synced = page.view.state.plugins.map((plugin) => plugin.getState?.(page.view.state)).find((state) => state?.doc?.getXmlFragment);
  const host = document.createElement('div');
  host.id = 'burst-bare-editor';
  host.style.cssText = '${OVER_PAGE}';
  document.body.append(host);
  const Collaboration = collaboration.parent ?? collaboration;
  new page.constructor({
    element: host,
    extensions: [pick('doc'), pick('paragraph'), pick('text'), Collaboration.configure({ document: new synced.doc.constructor(), field: collaboration.options.field })],
  });
  return true;`;

// Puts the caret at the end of the text, and from now on notes the frames
// drawn and the frame that first shows one more copy of the burst.
const ready = (target, shown) => `${caretAtEndScript(target)}
  if (!text.classList.contains('ProseMirror-focused') && document.activeElement !== text) return null;
  const at = () => performance.timeOrigin + performance.now();
  const typed = text.textContent.split(${JSON.stringify(shown)}).length;
  const burst = { arrived: 0, longest: 0, frames: true, typed, keydown: 0 };
  window.__burst = burst;
  if (!window.__burstKeys) {
    window.__burstKeys = true;
    document.addEventListener('keydown', () => { window.__burst.keydown = at(); }, true);
  }
  const observer = new MutationObserver(() => {
    if (text.textContent.split(${JSON.stringify(shown)}).length === typed) return;
    observer.disconnect();
    requestAnimationFrame(() => {
      burst.arrived = at();
      burst.frames = false;
    });
  });
  observer.observe(text, { childList: true, subtree: true, characterData: true });
  let last = performance.now();
  const frame = (now) => {
    burst.longest = Math.max(burst.longest, now - last);
    last = now;
    if (burst.frames) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  return true;`;

/**
 * Sends the burst's keys (keys.py) without holding this process: the local
 * account server runs here and keeps answering the page while the keys go.
 */
async function sendKeys() {
  const child = spawn('python3', [join(import.meta.dirname, 'keys.py'), String(RATE), BURST]);
  let stdout = '';
  let stderr = '';
  child.stdout.setEncoding('utf8').on('data', (chunk) => (stdout += chunk));
  child.stderr.setEncoding('utf8').on('data', (chunk) => (stderr += chunk));
  const status = await new Promise((resolve) => child.on('close', resolve));
  if (status !== 0) throw new Error(`keys.py: ${stderr}`);
  return JSON.parse(stdout);
}

/** The window's process and its page's process: the first of each name below this one. */
function windowProcesses() {
  const children = new Map();
  const listed = spawnSync('ps', ['-eo', 'pid=,ppid=,comm='], { encoding: 'utf8' }).stdout;
  for (const line of listed.trim().split('\n')) {
    const [pid, parent, name] = line.trim().split(/\s+/);
    children.set(parent, [...(children.get(parent) ?? []), { pid, name }]);
  }
  const found = {};
  const walk = (pid) => {
    for (const child of children.get(pid) ?? []) {
      found[child.name] ??= child.pid;
      walk(child.pid);
    }
  };
  walk(String(process.pid));
  // ps cuts names to 15 characters.
  return { window: found['ombrail_window_'], page: found['WebKitWebProces'] };
}

const TICK_MS = 1000 / Number(spawnSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).stdout);

/** Processor time (ms) of every thread of a process so far; 0 once it is gone. */
function processorMs(pid) {
  let ticks = 0;
  try {
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      // utime and stime, the 14th and 15th fields, after the name in parentheses.
      const fields = readFileSync(`/proc/${pid}/task/${task}/stat`, 'utf8').split(') ')[1].split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    }
  } catch {
    // A thread that ended meanwhile counts no more.
  }
  return ticks * TICK_MS;
}

/** Types the burst into `target`, checks that every key arrived once as `shown`, prints the figures as `name`. */
async function burstInto(window, id, name, target, shown) {
  await until(window, ready(target, shown), `the text of ${name}`);
  spawnSync('xdotool', ['windowfocus', '--sync', id]);
  const processes = windowProcesses();
  const before = { page: processorMs(processes.page), window: processorMs(processes.window) };
  const { rate, last } = await sendKeys();
  // Another copy of the burst in the text: every key arrived, in order.
  const SHOWN = `${target}.textContent`;
  // How late the screen may be is a figure, not a check: a busy machine can hold
  // keys back for many seconds. The wait is the launch's hang guard, and a text
  // that still ends short after it is read again, so a key lost (the text no
  // longer moves) and a key still coming (it moved) are told apart.
  const arrivedWhole = await until(
    window,
    `return ${SHOWN}.split(${JSON.stringify(shown)}).length > window.__burst.typed ? true : null;`,
    `the burst on ${name}`,
    120_000,
  ).catch(() => false);
  const text = await window.run(`return ${SHOWN};`);
  let seen = JSON.stringify(text.slice(-shown.length - 20));
  if (!arrivedWhole) {
    await new Promise((resolve) => setTimeout(resolve, 5_000));
    const again = await window.run(`return ${SHOWN};`);
    seen += again === text ? ' (unchanged 5 s later: lost)' : ` (still moving 5 s later: ${JSON.stringify(again.slice(-40))})`;
  }
  check(`${name}: no key lost in a burst at ${RATE} characters a second`, arrivedWhole, seen);
  if (!arrivedWhole) return;
  // The frame showing the whole burst runs after the text changed.
  const { arrived, longest, keydown } = await until(window, 'return window.__burst.arrived ? window.__burst : null;', `the frame after ${name}`);
  const used = { page: processorMs(processes.page) - before.page, window: processorMs(processes.window) - before.window };
  console.log(`FIGURE ${name}_rate_cps ${rate.toFixed(1)}`);
  const figure = (what, ms) => console.log(`FIGURE ${name}_${what}_ms ${Math.max(0, ms).toFixed(0)}`);
  figure('behind', arrived - last);
  figure('longest_frame', longest);
  figure('last_key', keydown - last);
  figure('page_cpu', used.page);
  figure('window_cpu', used.window);
  // A native scroll bar floats over the text and fades, and each step of the
  // fade repaints the whole window: a page's scroller, once the text overflows
  // it, shows a drawn bar that takes its own width.
  const bar = await window.run(`
    const box = ${target}.closest('.om-editor-scroll, .om-focus-scroll');
    return box && box.scrollHeight > box.clientHeight ? box.offsetWidth - box.clientWidth : null;`);
  if (bar !== null) check(`${name}: the overflowing scroller shows a drawn scroll bar`, bar > 0, `${bar} px wide`);
}

// A French writer's keyboard, set before any program opens on the display.
const layout = spawnSync('setxkbmap', ['fr']);
if (layout.status !== 0) throw new Error(`setxkbmap: ${layout.stderr}`);

await journey(port, async () => {
  // Each page typed into first in a program of its own (its first burst
  // meets code the window has not run yet), then the other page in the same
  // program: "<page>_first" and "<page>_then" figures.
  for (const first of ['editor', 'focus']) {
    const { window, landed } = await start(program);
    // The second program finds the account still signed in.
    if (landed !== 'home') await register(window, fr, 'Ada Lovelace', 'burst@example.test', 'correct horse battery');
    await newProject(window, fr, 'La Marée');
    const [, href] = await drive(window, 'route');
    const scene = /\/p\/[0-9a-z]{26}\/n\/[0-9a-z]{26}/.exec(href)?.[0];
    const pages = { editor: [scene, 'node'], focus: [`${scene}/focus`, 'focus'] };
    const id = windowId();
    for (const page of first === 'editor' ? ['editor', 'focus'] : ['focus', 'editor']) {
      const [to, route] = pages[page];
      await drive(window, 'go', to);
      await drive(window, 'until', route);
      await burstInto(window, id, `${page}_${page === first ? 'first' : 'then'}`, TARGETS.page, SHOWN_BY_PAGE);
    }
    if (first === 'focus') {
      // The yardsticks, over the page: the same keys into a bare editor
      // (the editor library and its collaboration binding alone) and into
      // a bare editable element (the window's own pace).
      await until(window, BARE_EDITOR, 'the bare editor');
      await burstInto(window, id, 'bare_editor', TARGETS.bareEditor, BURST);
      await window.run(BARE);
      await burstInto(window, id, 'bare', TARGETS.bare, BURST);
    }
    await window.kill();
  }
});
