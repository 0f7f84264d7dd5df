// Start and close of the real window, each beside its yardstick from the same
// run (run by start-bench.sh under a display, in a keyring session of its
// own): the launch to the painted frame and to the painted library of a
// signed-in account holding PROJECTS projects made through the program's own
// form (its token in the keyring, its local store, the local account server
// answering, sync and search running as for a writer), beside a bare web
// view's first script and beside a bare web view painting a plain page of as
// many cards (the row "start to the library": to the library the writer can
// act on); and the close (the window's close button) to the process's exit,
// idle and while the server holds every sync answer (a stalled network).
// Prints one "BENCH <figure> <ms>" line per figure, medians of RUNS launches,
// and the row's "ROW" lines, ours and base alternated in each run.
//   node start-bench.mjs <window test program> <account origin> <bare window>
import { spawn, spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { journey, journeyArgs, load, newProject, register, start } from './driver.mjs';
import { windowId } from './frame.mjs';

const RUNS = 7;
/** A writer's library: a few dozen projects. */
const PROJECTS = 30;
const { program, port } = journeyArgs();
const bare = process.argv[4];
const fr = (await load('packages/i18n/src/index.ts')).createTranslator('fr').t;
const { printRow } = await load('apps/web/bench/rows.ts');
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

/**
 * Milliseconds from the bare web view's launch to its first script, or, given
 * a number of cards, to the frame painting its plain page of as many cards.
 */
function bareStart(cards = 0) {
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const child = spawn(bare, cards > 0 ? [String(cards)] : [], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    child.stdout.on('data', (chunk) => (out += chunk));
    child.stderr.on('data', (chunk) => (out += chunk));
    child.on('exit', () => {
      const at = new RegExp(`BENCH ${cards > 0 ? 'cards_painted' : 'first_script'}_epoch_ms ([0-9.]+)`).exec(out);
      at ? resolve(Number(at[1]) - started) : reject(new Error(`bare window: ${out}`));
    });
  });
}

/**
 * Closes the window as its close button does; milliseconds from the request
 * sent to the process's exit (the window found and the closing script started
 * before the clock runs).
 */
async function closeTimed(window) {
  const id = windowId();
  const sent = spawnSync('python3', [join(import.meta.dirname, 'close_window.py'), id, '--stamp'], { encoding: 'utf8' });
  const at = /SENT ([0-9.]+)/.exec(sent.stdout);
  if (!at) throw new Error(`close_window.py: ${sent.stdout}${sent.stderr}`);
  await window.exited;
  return Date.now() - Number(at[1]);
}

await journey(port, async (server) => {
  // The account, signed in once: every later launch finds its token in the
  // keyring, and its projects in its local store.
  let { window } = await start(program);
  await register(window, fr, 'Ada Lovelace', 'ada@example.test', 'correct horse battery');
  for (let n = 1; n <= PROJECTS; n++) await newProject(window, fr, `Projet ${n}`);
  await closeTimed(window);
  // One start first, not counted: it keeps the picture of the full library the next starts show first.
  ({ window } = await start(program));
  await window.run('return await window.painted.live;');
  await closeTimed(window);

  const frames = [];
  const library = [];
  // The library once it acts (its frame is drawn before), and the library from the page's own start.
  const lives = [];
  const inPage = [];
  const bareViews = [];
  const bareCards = [];
  const closes = [];
  for (let run = 0; run < RUNS; run++) {
    bareViews.push(await bareStart());
    bareCards.push(await bareStart(PROJECTS));
    const launched = Date.now();
    ({ window } = await start(program));
    // When the frame (the rail) and then the library's shelves were
    // painted, as the page itself saw them from its start.
    const [frame, painted, live, origin] = await window.run(
      'return [await window.painted.frame, await window.painted.library, await window.painted.live, performance.timeOrigin];',
    );
    frames.push(frame - launched);
    library.push(painted - launched);
    lives.push(live - launched);
    inPage.push(painted - origin);
    closes.push(await closeTimed(window));
  }

  // The server now never answers the sync status: each launch's first cycle
  // stays in flight, and closing must not wait for it.
  server.http.on('GET', '/api/v1/sync/status', () => new Promise(() => {}));
  const stalledCloses = [];
  for (let run = 0; run < 3; run++) {
    ({ window } = await start(program));
    const asked = server.http.requests.length;
    await window.run(`
      for (let waited = 0; waited < 20000 && !document.querySelector('#root .om-app [role="tabpanel"] :is(.om-pcard, .om-empty)'); waited += 5) await new Promise((r) => setTimeout(r, 5));`);
    for (let waited = 0; waited < 20000; waited += 20) {
      if (server.http.requests.slice(asked).some((request) => request.path.endsWith('/sync/status'))) break;
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    stalledCloses.push(await closeTimed(window));
  }

  const [shown, yardstick] = [median(library), median(bareViews)];
  console.log(`BENCH start_to_frame_ms ${median(frames).toFixed(1)}`);
  console.log(`BENCH start_to_library_ms ${shown.toFixed(1)}`);
  console.log(`BENCH start_to_live_library_ms ${median(lives).toFixed(1)}`);
  console.log(`BENCH page_start_to_library_ms ${median(inPage).toFixed(1)}`);
  console.log(`BENCH bare_first_script_ms ${yardstick.toFixed(1)}`);
  console.log(`BENCH bare_cards_painted_ms ${median(bareCards).toFixed(1)}`);
  console.log(`BENCH start_ratio ${(shown / yardstick).toFixed(2)}`);
  console.log(`BENCH close_to_exit_ms ${median(closes).toFixed(1)}`);
  console.log(`BENCH close_during_stalled_sync_ms ${median(stalledCloses).toFixed(1)}`);
  console.log(`BENCH runs ${JSON.stringify({ frames, library, lives, inPage, bareViews, bareCards, closes, stalledCloses })}`);
  printRow('window-start-library', 'ours', lives);
  printRow('window-start-library', 'base', bareCards);
});
