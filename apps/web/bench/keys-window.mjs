// npm run bench (apps/web), after scripts/build.sh: a writer typing at 40
// characters a second for 30 s into a 20,000-word scene in the real window,
// real key events through the X server (test/window/keys.py), with 4 busy
// processes beside it. Rows, alternated in each run: the editor page online
// (the local account server running), focus mode (online), the editor page
// offline (the server stopped), and a bare WebKitGTK page with the same
// editor library (test/window/keybench-bare.ts) filled the same way. For each:
// from the last key going down to the frame showing it, and key → frame
// p50/p95 over every key. Min / median / max of OMBRAIL_KEYBENCH_RUNS runs
// (5 unless set), the goals beside, and "ROW" lines for scripts/bench-table.mjs.
// A benchmark, never a test: the figures depend on the machine's load.
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { caretAtEndScript, drive, launch, load, newProject, register, root, start, until } from '../test/window/driver.mjs';

const RATE = 40;
const SECONDS = 30;
const BUSY = 4;
const RUNS = Math.max(1, Number(process.env.OMBRAIL_KEYBENCH_RUNS ?? 5) || 5);
const ORIGIN = process.env.OMBRAIL_ACCOUNT_ORIGIN ?? 'http://127.0.0.1:8787';
const program = join(root, 'build/desktop/ombrail_window_test');

const port = Number(/^http:\/\/127\.0\.0\.1:(\d+)$/.exec(ORIGIN)?.[1]);
if (!port) {
  console.log(`typing in the real window: built against ${ORIGIN}, not a local account server: not measured`);
  process.exit(0);
}

// Once more inside a keyring session under a virtual display, holding the
// machine-wide lock of this account server's port. Keys never repeat there:
// on a busy machine a key can stay down past the display's repeat delay.
if (!process.env.OMBRAIL_KEYRING_SESSION) {
  const again = spawnSync(
    'flock',
    [
      `/tmp/ombrail-${port}.lock`,
      'bash',
      join(root, 'apps/desktop/tests/run_with_keyring.sh'),
      'xvfb-run',
      '-a',
      '-s',
      '-noreset -screen 0 1600x1000x24 -ardelay 60000',
      process.execPath,
      ...process.argv.slice(1),
    ],
    { stdio: 'inherit' },
  );
  process.exit(again.status ?? 1);
}

// Letters of a French keyboard's own keys (no dead key), spaces, commas and
// full stops: one key per character, which the page's typography leaves as typed.
const PHRASE = 'la marée montait sur les quais de pierre, le vent chassait la neige vers les toits gris de la ville où été était loin. ';
const BURST = PHRASE.repeat(Math.ceil((RATE * SECONDS) / PHRASE.length)).slice(0, RATE * SECONDS);

/** 1,000 paragraphs of 20 words appended through the editor of `element`: a 20,000-word text. */
const FILL = (element) => `
  const editor = ${element}?.editor;
  if (!editor) return null;
  const words = ['la', 'pluie', 'tombait', 'sur', 'le', 'quai', 'désert', 'et', 'Marthe', 'attendait', 'un', 'train', 'qui', 'ne', 'viendrait', 'plus', 'depuis', 'des', 'années', 'déjà'];
  const paragraphs = Array.from({ length: 1000 }, (_, p) => ({
    type: 'paragraph',
    content: [{ type: 'text', text: words.map((_, w) => words[(w + p) % words.length]).join(' ') + '.' }],
  }));
  editor.commands.insertContentAt(editor.state.doc.content.size, paragraphs);
  return editor.state.doc.textContent.split(' ').length;`;

/**
 * Caret at the end of the text; from now on each frame drawn after the text
 * changed notes its moment and how many characters the last paragraph has
 * gained (the one the keys go into). The moment is taken once the frame's
 * rendering is done (a message posted from its animation callback arrives
 * after its style, layout and paint), on the wall clock the keys are timed on.
 */
const READY = (element) => `${caretAtEndScript(element)}
  if (!text.classList.contains('ProseMirror-focused') && document.activeElement !== text) return null;
  const typed = () => (text.lastElementChild?.textContent ?? '').length;
  const base = typed();
  const frames = [];
  let asked = false;
  window.__keybench?.observer.disconnect();
  const painted = new MessageChannel();
  painted.port1.onmessage = ({ data }) => frames.push([Date.now(), data]);
  const observer = new MutationObserver(() => {
    if (asked) return;
    asked = true;
    requestAnimationFrame(() => {
      asked = false;
      painted.port2.postMessage(typed() - base);
    });
  });
  observer.observe(text, { childList: true, subtree: true, characterData: true });
  window.__keybench = { observer, frames, typed: () => typed() - base };
  return true;`;

/** Types the burst with real keys; resolves with the moment each key went down (ms since the epoch). */
async function sendKeys() {
  const child = spawn('python3', [join(root, 'apps/web/test/window/keys.py'), String(RATE), BURST]);
  let stdout = '';
  let stderr = '';
  child.stdout.setEncoding('utf8').on('data', (chunk) => (stdout += chunk));
  child.stderr.setEncoding('utf8').on('data', (chunk) => (stderr += chunk));
  const status = await new Promise((resolve) => child.on('close', resolve));
  if (status !== 0) throw new Error(`keys.py: ${stderr}`);
  return JSON.parse(stdout);
}

/**
 * An empty paragraph at the end of the text, once: every burst goes into a
 * paragraph of its own. Each key lays its whole paragraph out again, so rows
 * typed one after another into one paragraph would each pay for the rows
 * before them (the editor page's third row typed into 2,400 characters, the
 * bare page's first into none).
 */
const FRESH_PARAGRAPH = (element) => `
  const editor = ${element}?.editor;
  if (!editor) return null;
  const last = editor.state.doc.lastChild;
  if (last?.type.name === 'paragraph' && last.content.size === 0) return true;
  editor.commands.insertContentAt(editor.state.doc.content.size, { type: 'paragraph' });
  return null;`;

/**
 * The page at rest: for 2 s in a row no 50 ms timer of its came more than
 * 100 ms late, so nothing left by the fill or the navigation (saving,
 * indexing, a sync cycle) is still running when the keys start.
 */
const QUIET = `
  let late = 0;
  for (let tick = 0; tick < 40; tick++) {
    const asked = performance.now();
    await new Promise((resolve) => setTimeout(resolve, 50));
    late = Math.max(late, performance.now() - asked - 50);
  }
  return late < 100 ? true : null;`;

const xdotool = (...args) => spawnSync('xdotool', args, { encoding: 'utf8' }).stdout.trim();
const windowOf = (pid) => xdotool('search', '--sync', '--onlyvisible', '--pid', String(pid)).split('\n')[0];

/** The program's processes (itself and its web processes): CPU time of each thread, by process and thread name, in clock ticks. */
function cpuTicks(pid) {
  const ticks = new Map();
  const visit = (process) => {
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${process}/task`);
    } catch {
      return;
    }
    const name = readFileSync(`/proc/${process}/comm`, 'utf8').trim();
    for (const task of tasks) {
      try {
        const stat = readFileSync(`/proc/${process}/task/${task}/stat`, 'utf8');
        const thread = /\((.*)\)/.exec(stat)[1];
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const key = `${name}/${thread}`;
        ticks.set(key, (ticks.get(key) ?? 0) + Number(fields[11]) + Number(fields[12]));
      } catch {
        // The thread ended meanwhile.
      }
    }
    for (const child of spawnSync('pgrep', ['-P', String(process)], { encoding: 'utf8' }).stdout.split('\n').filter(Boolean)) visit(child);
  };
  visit(pid);
  return ticks;
}

/** CPU seconds spent between two readings, the busiest threads first. */
function cpuSpent(before, after) {
  const spent = [...after].map(([key, value]) => [key, (value - (before.get(key) ?? 0)) / 100]).filter(([, value]) => value >= 0.05);
  spent.sort((a, b) => b[1] - a[1]);
  const total = spent.reduce((sum, [, value]) => sum + value, 0);
  return `${total.toFixed(1)} s CPU (${spent.slice(0, 5).map(([key, value]) => `${key} ${value.toFixed(1)}`).join(', ')})`;
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];

/** One burst into `element` of `window`: last key → its frame, key → frame p50/p95 (ms); null when a key was lost. */
async function burst(window, element) {
  const id = windowOf(window.pid);
  xdotool('windowraise', id);
  xdotool('windowfocus', '--sync', id);
  await until(window, FRESH_PARAGRAPH(element), 'an empty paragraph at the end');
  await until(window, QUIET, 'the page at rest', 300_000);
  await until(window, READY(element), 'the caret at the end of the text');
  const before = cpuTicks(window.pid);
  const { keys, downs, rate } = await sendKeys();
  // The pace is the benchmark's premise: a burst sent slower is not the one measured.
  if (rate < RATE * 0.95) throw new Error(`keys sent at ${rate} a second, not ${RATE}`);
  // The wait only guards against a hang: a loaded machine may paint the
  // last keys many seconds late, which is the figure itself.
  const whole = await until(window, `return window.__keybench.typed() >= ${keys} ? true : null;`, 'the whole burst', 900_000).catch(() => false);
  if (!whole) return null;
  const frames = await until(window, `const f = window.__keybench.frames; return f.length && f.at(-1)[1] >= ${keys} ? f : null;`, 'the last frame');
  const cpu = cpuSpent(before, cpuTicks(window.pid));
  // Each key is painted by the first frame showing at least as many characters.
  const latencies = [];
  let frame = 0;
  for (let key = 0; key < keys; key++) {
    while (frames[frame][1] < key + 1) frame += 1;
    latencies.push(frames[frame][0] - downs[key]);
  }
  const sorted = [...latencies].sort((a, b) => a - b);
  return { last: latencies.at(-1), p50: percentile(sorted, 50), p95: percentile(sorted, 95), rate, cpu };
}

/** One row's burst, its figures printed as it ends (a slow run shows where it is). */
async function row(name, window, element) {
  const result = await burst(window, element);
  const figures = result
    ? `last ${result.last.toFixed(0)} ms, p50 ${result.p50.toFixed(0)} ms, p95 ${result.p95.toFixed(0)} ms (keys at ${result.rate} a second; the program: ${result.cpu})`
    : 'keys lost';
  console.log(`  ${name}: ${figures}`);
  results[name].push(result);
}

/** Fresh data folders, so that a second program neither hands its link to the first nor shares its account. */
function freshEnv() {
  const home = mkdtempSync(join(tmpdir(), 'ombrail-keybench-'));
  for (const sub of ['data', 'config', 'cache']) mkdirSync(join(home, sub));
  mkdirSync(join(home, 'run'), { mode: 0o700 });
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: `${home}/data`, XDG_CONFIG_HOME: `${home}/config`, XDG_CACHE_HOME: `${home}/cache`, XDG_RUNTIME_DIR: `${home}/run` };
  return { env, remove: () => rmSync(home, { recursive: true, force: true }) };
}

// A French writer's keyboard, set before any program opens on the display.
const layout = spawnSync('setxkbmap', ['fr']);
if (layout.status !== 0) throw new Error(`setxkbmap: ${layout.stderr}`);

const fr = (await load('packages/i18n/src/index.ts')).createTranslator('fr').t;
const { AccountServer } = await load('apps/account-server/src/account-server.ts');
const state = mkdtempSync(join(tmpdir(), 'ombrail-keybench-server-'));
// Its state in a folder, so that the server stopped for the offline row comes back knowing the account.
let server = await AccountServer.start({ port, folder: state });
const bare = freshEnv();
const busy = [];
const windows = [];
const results = { online: [], focus: [], offline: [], bare: [] };

const syncShows = (window, key, what) =>
  until(window, `return document.querySelector('.om-sync')?.textContent.startsWith(${JSON.stringify(fr(key))}) ? true : null;`, what, 900_000);
const synced = (window) => syncShows(window, 'ui.sync.synced', 'the scene synchronised');

try {
  const { window: page } = await start(program);
  windows.push(page);
  await register(page, fr, 'Ada Lovelace', 'keybench@example.test', 'correct horse battery');
  await newProject(page, fr, 'La Marée');
  const [, href] = await drive(page, 'route');
  const scene = /\/p\/[0-9a-z]{26}\/n\/[0-9a-z]{26}/.exec(href)?.[0];
  await until(page, FILL("document.querySelector('.ProseMirror')"), 'the scene filled');
  await synced(page);

  const barePage = launch(program, 'ombrail://open/keybench-bare', bare.env);
  windows.push(barePage);
  await barePage.next(/WINDOW bare-editor true/, 120_000);
  await until(barePage, FILL("document.querySelector('.ProseMirror')"), 'the bare editor filled');
  for (const window of windows) xdotool('windowsize', '--sync', windowOf(window.pid), '1440', '900');

  // Each busy process ends by itself once this one is gone, even killed: left
  // spinning, they would load every later measurement on the machine.
  const spin = 'const parent = process.ppid; for (let i = 1; ; i++) if (i % 1e8 === 0 && process.ppid !== parent) process.exit();';
  for (let i = 0; i < BUSY; i++) busy.push(spawn(process.execPath, ['-e', spin], { stdio: 'ignore' }));

  const EDITOR = "document.querySelector('.ProseMirror')";
  for (let run = 1; run <= RUNS; run++) {
    await drive(page, 'go', scene);
    await drive(page, 'until', 'node');
    await synced(page);
    await row('online', page, EDITOR);

    await drive(page, 'go', `${scene}/focus`);
    await drive(page, 'until', 'focus');
    await row('focus', page, EDITOR);

    await drive(page, 'go', scene);
    await drive(page, 'until', 'node');
    await synced(page);
    await server.close();
    // Typed once the page knows: its own failed cycle, not the closing, makes it offline.
    await syncShows(page, 'ui.sync.offline', 'the page offline');
    await row('offline', page, EDITOR);
    server = await AccountServer.start({ port, folder: state });
    // The page's catching up once the server is back stays out of the yardstick's burst.
    await synced(page);

    await row('bare', barePage, EDITOR);
    console.log(`keys in the real window: run ${run} of ${RUNS} done`);
  }
} finally {
  for (const child of busy) child.kill('SIGKILL');
  for (const window of windows) await window.kill();
  await server.close();
  bare.remove();
  rmSync(state, { recursive: true, force: true });
}

const LABELS = {
  online: 'editor page, online',
  offline: 'editor page, offline',
  focus: 'focus mode, online',
  bare: 'bare page, same editor library',
};
const spread = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return { min: sorted[0], median: sorted[sorted.length >> 1], max: sorted.at(-1) };
};
const ms = (value) => `${value.toFixed(0)}`.padStart(6);
const shown = (s) => (s ? `${ms(s.min)} /${ms(s.median)} /${ms(s.max)}` : '   not measured     ');
const summary = {};
console.log('');
console.log(`typing in the real window: ${RATE} characters a second for ${SECONDS} s into a 20,000-word scene, ${BUSY} busy processes beside it`);
console.log(`min / median / max of ${RUNS} run${RUNS > 1 ? 's' : ''} (ms)   last key → painted          key → painted p50           key → painted p95`);
for (const [row, label] of Object.entries(LABELS)) {
  const done = results[row].filter(Boolean);
  const lost = results[row].length - done.length;
  summary[row] = done.length ? Object.fromEntries(['last', 'p50', 'p95'].map((f) => [f, spread(done.map((r) => r[f]))])) : null;
  const s = summary[row];
  console.log(`  ${label.padEnd(34)} ${shown(s?.last)}   ${shown(s?.p50)}   ${shown(s?.p95)}${lost ? `   (${lost} run${lost > 1 ? 's' : ''} lost keys)` : ''}`);
}
const ratio = (a, b, f) => (summary[a] && summary[b] ? (summary[a][f].median / summary[b][f].median).toFixed(2) : '-');
console.log('goals (medians):');
for (const f of ['last', 'p50', 'p95']) {
  console.log(`  ${f.padEnd(4)} online / offline ${ratio('online', 'offline', f).padStart(5)}× (goal ≤ 1.3×)   online / bare ${ratio('online', 'bare', f).padStart(5)}× (goal ≤ 1.5×)`);
}
if (summary.online) console.log(`  last key painted ${summary.online.last.median.toFixed(0)} ms after it, here under ${BUSY} busy processes (goal ≤ 150 ms on an idle machine)`);

// The table's rows (scripts/bench-table.mjs): one value per run.
for (const [row, ours, base] of [
  ['window-typing-last-offline', 'online', 'offline'],
  ['window-typing-p50-offline', 'online', 'offline'],
  ['window-typing-p95-offline', 'online', 'offline'],
  ['window-typing-last-bare', 'online', 'bare'],
  ['window-typing-p50-bare', 'online', 'bare'],
  ['window-typing-p95-bare', 'online', 'bare'],
  ['window-typing-focus-last-bare', 'focus', 'bare'],
]) {
  const figure = row.split('-').at(-2);
  for (const [side, from] of [['ours', ours], ['base', base]]) {
    for (const result of results[from]) if (result) console.log(`ROW ${row} ${side} ${result[figure].toFixed(3)}`);
  }
}
