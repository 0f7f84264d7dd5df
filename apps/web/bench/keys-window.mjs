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
// With OMBRAIL_KEYBENCH_PROBE=1 (or TAILS or CALLERS), under each row's
// figures, a diagnostic of what the page did per key (see PROBE): where a row
// falls behind the bare page, it says on what. Its wrappers and observers run
// on the page's thread and cost more where the page does more, so the figures
// that decide are taken without it. With OMBRAIL_KEYBENCH_GC=1, the script
// engine's garbage collections during each burst, from its own log.
// A benchmark, never a test: the figures depend on the machine's load.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { AT_REST, caretAtEndScript, drive, freshEnv, launch, load, newProject, register, root, start, until, windowOfProcess } from '../test/window/driver.mjs';

const RATE = 40;
// Shorter bursts (OMBRAIL_KEYBENCH_SECONDS) give the same per-key counts, quicker.
const SECONDS = Math.max(1, Number(process.env.OMBRAIL_KEYBENCH_SECONDS ?? 30) || 30);
/** The diagnostic's lines per row: the costliest things the page did per key. */
const DIAGNOSTIC_LINES = 40;
/** OMBRAIL_KEYBENCH_CALLERS=1: each timer, frame request and read named by the code that made it (a stack per call: slower). */
const CALLERS = process.env.OMBRAIL_KEYBENCH_CALLERS === '1';
// Fewer busy processes (OMBRAIL_KEYBENCH_BUSY) for the per-key counts alone, which load does not change.
const BUSY = Math.max(0, Number(process.env.OMBRAIL_KEYBENCH_BUSY ?? 4) || 0);
const RUNS = Math.max(1, Number(process.env.OMBRAIL_KEYBENCH_RUNS ?? 5) || 5);
/** OMBRAIL_KEYBENCH_TAILS=1: under each row, its slowest keys with what the page did while they waited, requests and socket messages included (a 10 ms timer watches the thread: slower). */
const TAILS = process.env.OMBRAIL_KEYBENCH_TAILS === '1';
/** The share of keys the TAILS listing shows, slowest first (OMBRAIL_KEYBENCH_SHARE, 0.03 unless set): a p95 is decided by the 5 % slowest. */
const SHARE = Math.min(1, Math.max(0, Number(process.env.OMBRAIL_KEYBENCH_SHARE ?? 0.03) || 0.03));
/**
 * OMBRAIL_KEYBENCH_GC=1: under each row, the script engine's garbage
 * collections during the burst, from the engine's own log (its pauses hold
 * up the page's thread, and a frame with it).
 */
const GC = process.env.OMBRAIL_KEYBENCH_GC === '1';
/** OMBRAIL_KEYBENCH_PROBE=1: the per-key diagnostic under each row (implied by TAILS and CALLERS). */
const PROBING = process.env.OMBRAIL_KEYBENCH_PROBE === '1' || TAILS || CALLERS;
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
  painted.port1.onmessage = ({ data: [shown, asked] }) => {
    frames.push([Date.now(), shown]);
    window.__keyprobe?.add('ms drawing the frame', performance.now() - asked);
  };
  const observer = new MutationObserver(() => {
    if (asked) return;
    asked = true;
    (window.__keyprobe?.rawFrame ?? requestAnimationFrame)(() => {
      asked = false;
      const running = window.__keyprobe ? document.getAnimations().filter((animation) => animation.playState === 'running') : [];
      for (const animation of running) window.__keyprobe.add('animating ' + (animation.animationName ?? animation.transitionProperty ?? '?') + ' on ' + (animation.effect?.target?.getAttribute?.('class') ?? '?').split(' ')[0]);
      painted.port2.postMessage([typed() - base, performance.now()]);
    });
  });
  observer.observe(text, { childList: true, subtree: true, characterData: true });
  window.__keybench = { observer, frames, typed: () => typed() - base };
  return true;`;

/**
 * What the page does per key, from the caret's placing to the burst's end.
 * Counts (work done per key, not paced by the clock, does not depend on the
 * machine's load): frames drawn showing the text and frames the page's own
 * code asks for, animations running when a key is painted, changes of the
 * page outside the text (by element and kind), scrolls, timers set, geometry
 * and style read by script, React commits and the components they ran.
 * Times (ms per key, longer on a loaded machine): the edit's script (the
 * editor's transaction with every listener), split by plug-in, document
 * listener and editor event; the reads above (a read after a change forces
 * the layout); timer and frame callbacks; and from each frame's callbacks to
 * the task after it (its style, layout and paint, and tasks queued meanwhile).
 * Installed once per page; the bench's own frame requests go around it.
 */
const PROBE = (element) => `
  const text = ${element};
  if (!window.__keyprobe) {
    const counts = new Map();
    const add = (key, by = 1) => counts.set(key, (counts.get(key) ?? 0) + by);
    const caller = () => {
      if (!${CALLERS}) return '';
      const line = (new Error().stack ?? '').split('\\n').find((frame) => /[.]js:[0-9]+:[0-9]+$/.test(frame)) ?? '';
      return ' by ' + line.replace(/[^@]*[/]/, (path) => path.slice(0, path.indexOf('@') + 1)).slice(0, 60);
    };
    const rawFrame = window.requestAnimationFrame.bind(window);
    /* The moments of what the slowest keys may have waited on (see TAILS), and the long pieces of work among them. */
    const moments = [];
    const long = (spent, what) => {
      if (${TAILS} && spent >= 8) moments.push([Date.now() - spent, what + ' ' + spent.toFixed(0) + ' ms']);
    };
    const timedCall = (label, callback) => typeof callback !== 'function' ? callback : function (...args) {
      const begun = performance.now();
      try { return callback.apply(this, args); } finally {
        const spent = performance.now() - begun;
        add('ms in ' + label, spent);
        long(spent, 'ran ' + label);
      }
    };
    window.requestAnimationFrame = (callback) => {
      const label = 'frame asked' + caller();
      add(label);
      return rawFrame(timedCall(label, callback));
    };
    const setTimeoutRaw = window.setTimeout.bind(window);
    for (const name of ['setTimeout', 'setInterval']) {
      const raw = window[name].bind(window);
      window[name] = (callback, ms, ...rest) => {
        const label = name + (ms > 0 ? '' : ' 0') + caller();
        add(label);
        return raw(timedCall(label, callback), ms, ...rest);
      };
    }
    if (window.requestIdleCallback) {
      const raw = window.requestIdleCallback.bind(window);
      window.requestIdleCallback = (callback, options) => {
        const label = 'idle callback' + caller();
        add(label);
        return raw(timedCall(label, callback), options);
      };
    }
    const wrap = (owner, name, label) => {
      const raw = owner[name];
      owner[name] = function (...args) {
        add('read ' + label + caller());
        const begun = performance.now();
        try { return raw.apply(this, args); } finally {
          const spent = performance.now() - begun;
          add('ms reading geometry and style (layout forced)', spent);
          long(spent, 'read ' + label + caller());
        }
      };
    };
    wrap(Element.prototype, 'getBoundingClientRect', 'getBoundingClientRect');
    wrap(Element.prototype, 'getClientRects', 'getClientRects');
    wrap(Range.prototype, 'getBoundingClientRect', 'range rect');
    wrap(Range.prototype, 'getClientRects', 'range rects');
    wrap(Element.prototype, 'scrollIntoView', 'scrollIntoView');
    wrap(window, 'getComputedStyle', 'getComputedStyle');
    wrap(document, 'elementFromPoint', 'elementFromPoint');
    for (const [owner, names] of [[HTMLElement.prototype, ['offsetTop', 'offsetLeft', 'offsetWidth', 'offsetHeight']], [Element.prototype, ['clientWidth', 'clientHeight', 'scrollTop', 'scrollHeight', 'scrollWidth']]]) {
      for (const name of names) {
        const described = Object.getOwnPropertyDescriptor(owner, name);
        Object.defineProperty(owner, name, {
          ...described,
          get() {
            add('read ' + name + caller());
            const begun = performance.now();
            try { return described.get.call(this); } finally { add('ms reading geometry and style (layout forced)', performance.now() - begun); }
          },
        });
      }
    }
    const where = (node) => {
      const element = node.nodeType === 1 ? node : node.parentElement;
      if (!element) return node.nodeName;
      const named = element.closest('[class]');
      return element.localName + (named ? '@' + named.getAttribute('class').split(' ').slice(0, 2).join('.') : '');
    };
    const outside = new MutationObserver((records) => {
      for (const record of records) {
        if (window.__keyprobe.text?.contains(record.target)) continue;
        const change = 'changed ' + where(record.target) + ' ' + (record.attributeName ?? record.type);
        add(change);
        if (${TAILS}) moments.push([Date.now(), change]);
      }
    });
    outside.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    document.addEventListener('scroll', (event) => add('scrolled ' + (event.target === document ? 'the page' : where(event.target))), { capture: true, passive: true });
    if (${TAILS}) {
      /* The page's thread held up: a 10 ms timer more than 20 ms late. */
      const lag = () => {
        const asked = Date.now();
        setTimeoutRaw(() => {
          const late = Date.now() - asked - 10;
          if (late > 20) moments.push([asked + 10, 'thread busy ' + late + ' ms']);
          lag();
        }, 10);
      };
      lag();
      /* When each key reaches the page: a late key waited before the page, a late frame after it. */
      document.addEventListener('keydown', () => moments.push([Date.now(), 'key reached']), { capture: true });
      /* What the page sends meanwhile: the sync's requests and the live session's messages. */
      const fetchRaw = window.fetch.bind(window);
      window.fetch = (input, init) => {
        const asked = Date.now();
        const url = String(input?.url ?? input).replace(/^[a-z-]+:[/][/][^/]*/, '').split('?')[0];
        return fetchRaw(input, init).finally(() => moments.push([asked, 'fetch ' + url + ' ' + (Date.now() - asked) + ' ms']));
      };
      const send = WebSocket.prototype.send;
      WebSocket.prototype.send = function (data) {
        moments.push([Date.now(), 'socket sent ' + (data?.byteLength ?? data?.length ?? 0) + ' bytes']);
        return send.call(this, data);
      };
    }
    window.__keyprobe = { counts, add, long, rawFrame, text: null, moments };
  }
  if (window.__keyprobe.text !== text && text.editor?.view) {
    const view = text.editor.view;
    const dispatch = view.dispatch;
    view.dispatch = function (...args) {
      const begun = performance.now();
      try { return dispatch.apply(this, args); } finally {
        const spent = performance.now() - begun;
        window.__keyprobe.add('ms running the edit', spent);
        window.__keyprobe.long(spent, 'edit');
      }
    };
    const timed = (owner, label) => {
      const emit = owner.emit;
      owner.emit = function (name, ...args) {
        const begun = performance.now();
        try { return emit.call(this, name, ...args); } finally { window.__keyprobe.add('ms in ' + label + ' ' + name, performance.now() - begun); }
      };
    };
    timed(text.editor, 'editor event');
    const binding = text.editor.view.state.plugins.find((plugin) => plugin.key.startsWith('y-sync'));
    const ydoc = binding?.getState(text.editor.view.state)?.doc;
    if (ydoc && !ydoc.__keyprobed) {
      ydoc.__keyprobed = true;
      const emit = ydoc.emit;
      ydoc.emit = function (name, args) {
        if (name !== 'update' && name !== 'afterTransaction' && name !== 'updateV2' && name !== 'beforeObserverCalls' && name !== 'afterTransactionCleanup') return emit.call(this, name, args);
        for (const listener of [...(this._observers.get(name) ?? [])]) {
          const begun = performance.now();
          listener(...args);
          window.__keyprobe.add('ms in text doc ' + name + ' ' + (listener.name || String(listener).slice(0, 50)), performance.now() - begun);
        }
      };
    }
    for (const plugin of text.editor.view.state.plugins) {
      const raw = plugin.props.decorations;
      if (!raw || raw.__keyprobed) continue;
      plugin.props.decorations = function (...args) {
        const begun = performance.now();
        try { return raw.apply(this, args); } finally { window.__keyprobe.add('ms in decorations ' + plugin.key, performance.now() - begun); }
      };
      plugin.props.decorations.__keyprobed = true;
    }
    for (const field of text.editor.view.state.config.fields) {
      const raw = field.apply;
      if (raw.__keyprobed) continue;
      field.apply = function (...args) {
        const begun = performance.now();
        try { return raw.apply(this, args); } finally { window.__keyprobe.add('ms in state ' + field.name, performance.now() - begun); }
      };
      field.apply.__keyprobed = true;
    }
    text.editor.view.pluginViews.forEach((pluginView, index) => {
      const raw = pluginView.update;
      if (!raw) return;
      const owner = (index + ' ' + (pluginView.constructor?.name ?? '')).trim();
      pluginView.update = function (...args) {
        const begun = performance.now();
        try { return raw.apply(this, args); } finally { window.__keyprobe.add('ms in plugin view ' + owner, performance.now() - begun); }
      };
    });
  }
  window.__keyprobe.text = text;
  window.__keyprobe.counts.clear();
  window.__keyprobe.moments.length = 0;
  if (window.__reactCommits) {
    window.__reactCommits.commits = 0;
    window.__reactCommits.renders = new Map();
  }`;

/** The probe's counts since the caret was placed, per key, the largest first; its naming of renders switched off. */
const PROBED = (keys) => `
  const { counts } = window.__keyprobe;
  const react = window.__reactCommits;
  const rows = [...counts];
  if (react) {
    rows.push(['react commits', react.commits]);
    for (const [name, n] of react.renders ?? []) rows.push(['render ' + name, n]);
    react.renders = null;
  }
  return rows.map(([key, n]) => [key, n / ${keys}]).filter(([key, n]) => n >= 0.05 || key === 'react commits').sort((a, b) => b[1] - a[1]);`;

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

const xdotool = (...args) => spawnSync('xdotool', args, { encoding: 'utf8' }).stdout.trim();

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

/** The slowest keys (SHARE of them), each with what the page did from its going down to its frame. */
function slowest(latencies, downs, moments) {
  const order = latencies.map((latency, key) => [latency, key]).sort((a, b) => b[0] - a[0]).slice(0, Math.ceil(latencies.length * SHARE));
  return order.sort((a, b) => a[1] - b[1]).map(([latency, key]) => {
    const from = downs[key];
    const seen = moments.filter(([at]) => at >= from - 50 && at <= from + latency).map(([at, what]) => `${(at - from).toFixed(0)}: ${what}`);
    return `#${key} at ${((from - downs[0]) / 1000).toFixed(1)} s, ${latency.toFixed(0)} ms; ${seen.join('; ').slice(0, 600)}`;
  });
}

/**
 * The collections of the engine's log lines (JSC_logGC): a record opens with
 * "[GC<heap>: START <size>kb => EdenCollection" (or Full…) and ends, maybe
 * some lines later, with "END]", after its pauses' total "p=<ms>ms".
 */
function collections(lines) {
  const kinds = new Map();
  const found = { Eden: [], Full: [] };
  for (const line of lines) {
    const started = /\[GC<(0x[0-9a-f]+)>: START .*?=> (Eden|Full)Collection/.exec(line);
    if (started) kinds.set(started[1], started[2]);
    const heap = /\[GC<(0x[0-9a-f]+)>/.exec(line)?.[1];
    if (!heap || !kinds.has(heap) || !line.includes('END]')) continue;
    const paused = [...line.matchAll(/p=([0-9.]+)ms/g)].at(-1);
    found[kinds.get(heap)].push(paused ? Number(paused[1]) : 0);
    kinds.delete(heap);
  }
  const told = (kind) => {
    const pauses = found[kind].sort((a, b) => a - b);
    if (pauses.length === 0) return `0 ${kind.toLowerCase()}`;
    const sum = pauses.reduce((total, ms) => total + ms, 0);
    return `${pauses.length} ${kind.toLowerCase()} (pauses ${percentile(pauses, 50).toFixed(1)} ms median, ${pauses.at(-1).toFixed(1)} max, ${sum.toFixed(0)} in all)`;
  };
  return `${told('Full')}, ${told('Eden')}`;
}

/** One burst into `element` of `window`: last key → its frame, key → frame p50/p95 (ms); null when a key was lost. */
async function burst(window, element) {
  const id = windowOfProcess(window.pid);
  xdotool('windowraise', id);
  xdotool('windowfocus', '--sync', id);
  await until(window, FRESH_PARAGRAPH(element), 'an empty paragraph at the end');
  await until(window, AT_REST, 'the page at rest', 300_000);
  await until(window, READY(element), 'the caret at the end of the text');
  if (PROBING) await window.run(PROBE(element));
  const before = cpuTicks(window.pid);
  const begun = Date.now();
  const { keys, downs, rate } = await sendKeys();
  if (TAILS) console.log(`    burst from ${downs[0]} to ${downs.at(-1)} (ms since the epoch)`);
  // The pace is the benchmark's premise: a burst sent slower is not the one measured.
  if (rate < RATE * 0.95) throw new Error(`keys sent at ${rate} a second, not ${RATE}`);
  // The wait only guards against a hang: a loaded machine may paint the
  // last keys many seconds late, which is the figure itself.
  const whole = await until(window, `return window.__keybench.typed() >= ${keys} ? true : null;`, 'the whole burst', 900_000).catch(() => false);
  if (!whole) return null;
  const frames = await until(window, `const f = window.__keybench.frames; return f.length && f.at(-1)[1] >= ${keys} ? f : null;`, 'the last frame');
  const cpu = cpuSpent(before, cpuTicks(window.pid));
  const gc = GC ? collections(window.printedBetween(begun, Date.now())) : null;
  const probed = PROBING ? await window.run(PROBED(keys)) : [];
  // Each key is painted by the first frame showing at least as many characters.
  const latencies = [];
  let frame = 0;
  for (let key = 0; key < keys; key++) {
    while (frames[frame][1] < key + 1) frame += 1;
    latencies.push(frames[frame][0] - downs[key]);
  }
  const sorted = [...latencies].sort((a, b) => a - b);
  const over = (ms) => `${latencies.filter((latency) => latency > ms).length} over ${ms} ms`;
  const counts = `${over(30)}, ${over(40)}, ${over(60)} of ${latencies.length} keys`;
  const tails = TAILS ? slowest(latencies, downs, await window.run('return window.__keyprobe.moments;')) : [];
  return { tails, counts, gc, last: latencies.at(-1), p50: percentile(sorted, 50), p95: percentile(sorted, 95), rate, cpu, probed, frames: frames.length / keys };
}

/** One row's burst, its figures printed as it ends (a slow run shows where it is). */
async function row(name, window, element) {
  const result = await burst(window, element);
  const figures = result
    ? `last ${result.last.toFixed(0)} ms, p50 ${result.p50.toFixed(0)} ms, p95 ${result.p95.toFixed(0)} ms (keys at ${result.rate} a second; the program: ${result.cpu})`
    : 'keys lost';
  console.log(`  ${name}: ${figures}`);
  if (result) {
    console.log(`    per key: ${result.frames.toFixed(2)} frames showing the text`);
    for (const [what, n] of result.probed.slice(0, DIAGNOSTIC_LINES)) console.log(`    per key: ${n.toFixed(2)} ${what}`);
    console.log(`    slow keys: ${result.counts}`);
    if (result.gc) console.log(`    engine collections during the burst: ${result.gc}`);
    for (const line of result.tails) console.log(`    slow key: ${line}`);
  }
  results[name].push(result);
}

// A French writer's keyboard, set before any program opens on the display.
const layout = spawnSync('setxkbmap', ['fr']);
if (layout.status !== 0) throw new Error(`setxkbmap: ${layout.stderr}`);

const fr = (await load('packages/i18n/src/index.ts')).createTranslator('fr').t;
const { AccountServer } = await load('apps/account-server/src/account-server.ts');
const state = mkdtempSync(join(tmpdir(), 'ombrail-keybench-server-'));
// Its state in a folder, so that the server stopped for the offline row comes back knowing the account.
let server = await AccountServer.start({ port, folder: state });
// The programs' web processes inherit it: their engine then logs each collection.
if (GC) process.env.JSC_logGC = 'true';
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
  for (const window of windows) xdotool('windowsize', '--sync', windowOfProcess(window.pid), '1440', '900');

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
