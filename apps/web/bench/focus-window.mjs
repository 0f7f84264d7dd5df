// npm run bench (apps/web), after scripts/build.sh: focus mode on a
// 20,000-word scene inside the real window (WebKitGTK under Xvfb), beside a
// bare Tiptap + Yjs editor on the same text in the same program: the opening
// (route change to the editable text, caret placed, first key painted), cold
// (each in a program of its own, the first opening of its life) and warm
// (median of 5); 500 keys, the dispatch and the next frame, median and p95.
// The page's clock counts whole milliseconds there.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';

const here = dirname(new URL(import.meta.url).pathname);
const program = join(here, '../../../build/desktop/ombrail_window_test');

if (!process.env.DISPLAY) {
  const again = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24', process.execPath, ...process.argv.slice(1)], { stdio: 'inherit' });
  process.exit(again.status ?? 1);
}

/** The figures one start of the window test program prints for `task`, with fresh data folders. */
function figures(task) {
  const home = mkdtempSync(join(tmpdir(), 'ombrail-focus-bench-'));
  for (const sub of ['data', 'config', 'cache']) mkdirSync(join(home, sub));
  mkdirSync(join(home, 'run'), { mode: 0o700 });
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: `${home}/data`, XDG_CONFIG_HOME: `${home}/config`, XDG_CACHE_HOME: `${home}/cache`, XDG_RUNTIME_DIR: `${home}/run` };
  const out = spawnSync(program, [`ombrail://open/${task}`], { env, encoding: 'utf8', timeout: 300_000 });
  rmSync(home, { recursive: true, force: true });
  const found = Object.fromEntries([...`${out.stdout}${out.stderr}`.matchAll(/BENCH (\w+) ([0-9.]+)/g)].map((m) => [m[1], Number(m[2])]));
  if (!('bare_open_cold_ms' in found) && !('focus_open_cold_ms' in found)) throw new Error(`${task}: no figures\n${out.stdout}\n${out.stderr}`);
  return found;
}

const ours = figures('focusbench');
const bare = figures('focusbench-bare');
const row = (label, a, b, goal = '') =>
  console.log(`  ${label.padEnd(30)} ${a.toFixed(1).padStart(8)} ms ${b.toFixed(1).padStart(8)} ms   ${(a / b).toFixed(2)}x${goal}`);
console.log('focus mode, 20,000-word scene, in the real window (Xvfb; bare: Tiptap starter kit + Yjs binding, same text)');
console.log('                                 focus page  bare editor   ratio (goal: at most 1.3x)');
row('open, cold', ours.focus_open_cold_ms, bare.bare_open_cold_ms);
row('open, warm (median of 5)', ours.focus_open_warm_ms, ours.bare_open_warm_ms);
for (const part of ['dispatch', 'paint']) {
  for (const p of ['p50', 'p95']) row(`key ${part} ${p}, 500 keys`, ours[`focus_key_${part}_${p}_ms`], ours[`bare_key_${part}_${p}_ms`]);
}
