// npm run bench (apps/web), after scripts/build.sh: the desktop settings'
// backups inside the real window (WebKitGTK under Xvfb, a keyring session of
// its own) on an account database grown to about 50 MB, against the local
// account server on the port the build names:
// - "Back up now": from the click to the frame that lists the new backup,
//   beside sqlite3's own copy of the same database (VACUUM INTO) from the
//   same run, the two alternated run by run; goal: at most 1.3x;
// - a restore: from the confirmation to the restarted program's library
//   painted, beside a plain start of the program to its library; goal:
//   under 3 s.
// Backups are timed over 7 runs (min / median / max), restores over 3.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { againInWindowSession } from './window-session.mjs';

const here = dirname(new URL(import.meta.url).pathname);
const root = join(here, '../../..');
const program = join(root, 'build/desktop/ombrail_window_test');

const again = againInWindowSession(root);
if (again) process.exit(again.status ?? 1);

const { drive, load, output, register, start } = await import('../test/window/driver.mjs');
const { AccountServer } = await load('apps/account-server/src/account-server.ts');
const i18n = await load('packages/i18n/src/index.ts');
const fr = i18n.createTranslator('fr').t;

const RUNS = 7;
const RESTORE_RUNS = 3;
const FILLER_MB = 50;
const origin = process.env.OMBRAIL_ACCOUNT_ORIGIN ?? 'http://127.0.0.1:8787';
const port = Number(/^http:\/\/127\.0\.0\.1:(\d+)$/.exec(origin)?.[1]);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const text = (value) => JSON.stringify(value);
const LIST = `section[aria-label=${text(fr('desktop.settings.backup.listTitle'))}]`;

/** The account's database: the largest database file of the program's data folder. */
function accountDatabase() {
  const folder = join(process.env.XDG_DATA_HOME, 'app.ombrail.desktop', 'db');
  if (!existsSync(folder)) throw new Error(`no database folder ${folder}`);
  const files = readdirSync(folder).filter((name) => name.endsWith('.sqlite')).map((name) => join(folder, name));
  return files.sort((a, b) => statSync(b).size - statSync(a).size)[0];
}

const sqlite = (...args) => {
  const done = spawnSync('sqlite3', args, { encoding: 'utf8' });
  if (done.status !== 0) throw new Error(`sqlite3: ${done.stderr}`);
};

/** Runs `condition` in the page until it holds (60 s at most), then answers the epoch after the next frame. */
const paintedWhen = (window, condition) =>
  window.run(`
    for (let waited = 0; !(${condition}) && waited < 60000; waited += 10) await new Promise((r) => setTimeout(r, 10));
    if (!(${condition})) throw new Error('never: ' + ${text(condition)});
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    return performance.timeOrigin + performance.now();`);

const backups = mkdtempSync(join(process.env.HOME ?? tmpdir(), 'bench-backups-'));
process.env.OMBRAIL_TEST_FOLDER = backups;
const server = await AccountServer.start({ port });
try {
  // A new account, then its database grown while the program is closed.
  let { window } = await start(program);
  await register(window, fr, 'Ada Lovelace', 'bench@example.test', 'correct horse battery');
  // The account's workspace opens its database once the library shows.
  await paintedWhen(window, `document.querySelector('h1')?.textContent === ${text(fr('library.title'))}`);
  await window.kill();
  const database = accountDatabase();
  sqlite(
    database,
    `CREATE TABLE bench_filler(b BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${FILLER_MB * 16}) INSERT INTO bench_filler SELECT randomblob(65536) FROM n;`,
  );
  const size = statSync(database).size;

  ({ window } = await start(program));
  await drive(window, 'go', '/settings/desktop');
  await drive(window, 'until', 'desktop');
  await drive(window, 'click', fr('desktop.settings.backup.choose'));
  await paintedWhen(window, `document.querySelector(${text(LIST)}) !== null`);

  // Alternated, so that neither side alone meets a cold cache or a busy moment.
  const ours = [];
  const bare = [];
  const vacuum = (run) => {
    const copy = join(backups, `vacuum-${run}.db`);
    const from = performance.now();
    sqlite(database, `VACUUM INTO '${copy}'`);
    bare.push(performance.now() - from);
    rmSync(copy);
  };
  for (let run = 1; run <= RUNS; run += 1) {
    // Either side goes first in turn: neither always meets the other's leftovers.
    if (run % 2 === 0) vacuum(run);
    // The click and the watch for the listed backup in one step of the page:
    // a second step would wait for the driver's own round trip first.
    const listedCount = `document.querySelectorAll(${text(`${LIST} button`)}).length === ${run}`;
    const [clicked, listed] = await window.run(`
      const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === ${text(fr('desktop.settings.backup.saveNow'))});
      const at = performance.timeOrigin + performance.now();
      button.click();
      for (let waited = 0; !(${listedCount}) && waited < 60000; waited += 10) await new Promise((r) => setTimeout(r, 10));
      if (!(${listedCount})) throw new Error('the new backup was never listed');
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      return [at, performance.timeOrigin + performance.now()];`);
    ours.push(listed - clicked);
    if (run % 2 === 1) vacuum(run);
  }

  const restores = [];
  // Of which: from the confirmation to the restarted program's first frame.
  const restarts = [];
  // Baseline: a plain start of the program on the same data, to its library painted.
  const starts = [];
  for (let run = 1; run <= RESTORE_RUNS; run += 1) {
    if (run > 1) {
      await drive(window, 'go', '/settings/desktop');
      await drive(window, 'until', 'desktop');
    }
    await paintedWhen(window, `document.querySelectorAll(${text(`${LIST} button`)}).length > 0`);
    await window.run(`document.querySelector(${text(`${LIST} button`)}).click(); return true;`);
    await paintedWhen(window, `[...document.querySelectorAll('button')].some((b) => b.textContent.trim() === ${text(fr('desktop.settings.backup.restoreConfirm'))})`);
    const confirmed = await window.run(`
      const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === ${text(fr('desktop.settings.backup.restoreConfirm'))});
      const at = performance.timeOrigin + performance.now();
      button.click();
      return at;`);
    await window.next(/WINDOW route \["home"/, 60_000);
    const shown = await paintedWhen(window, `document.querySelector('h1')?.textContent === ${text(fr('library.title'))}`);
    // The restarted page prints its first frame once; the last such line is this start's.
    const firstFrame = [...output().matchAll(/BENCH first_frame_epoch_ms ([0-9.]+)/g)].at(-1)[1];
    restores.push(shown - confirmed);
    restarts.push(Number(firstFrame) - confirmed);
    // The restarted program was started without the driving link: a new one
    // is driven again, its own start to the library timed as the baseline.
    await window.kill();
    const spawned = performance.timeOrigin + performance.now();
    ({ window } = await start(program));
    starts.push((await paintedWhen(window, `document.querySelector('h1')?.textContent === ${text(fr('library.title'))}`)) - spawned);
  }
  await window.kill();

  for (const value of ours) console.log(`ROW window-backup-now ours ${value.toFixed(3)}`);
  for (const value of bare) console.log(`ROW window-backup-now base ${value.toFixed(3)}`);
  const spread = (values) => `${Math.min(...values).toFixed(0)} / ${median(values).toFixed(0)} / ${Math.max(...values).toFixed(0)} ms`;
  const row = (label, a, b, goal) => console.log(`  ${label.padEnd(34)} ${a.toFixed(0).padStart(7)} ms ${b === null ? '         ' : `${b.toFixed(0).padStart(7)} ms`}   ${goal}`);
  console.log(`desktop backups in the real window (Xvfb), account database of ${(size / 1024 / 1024).toFixed(1)} MB, median of ${RUNS} backups and ${RESTORE_RUNS} restores`);
  console.log(`  (back up now: window ${spread(ours)}, sqlite3 ${spread(bare)}; restore ${restores.map((v) => v.toFixed(0)).join(', ')} ms)`);
  console.log('                                      window   baseline');
  row('back up now → backup listed', median(ours), median(bare), `${(median(ours) / median(bare)).toFixed(2)}x VACUUM INTO (goal: at most 1.3x)`);
  row('restore → restarted library shown', median(restores), median(starts), 'beside a plain start to the library (goal: under 3,000 ms)');
  row('  of which → restarted first frame', median(restarts), null, '(release, restore, restart)');
} finally {
  await server.close();
  rmSync(backups, { recursive: true, force: true });
}
