// npm run bench (apps/web), after scripts/build.sh: the PDF viewer on a
// 300-page PDF inside the real window (WebKitGTK under Xvfb), beside the PDF
// library alone on the same document in the same program (bench/research.ts
// is the Chromium half): the source chosen → its first page drawn (goal under
// 400 ms), the next page (median of 20 per run, goal under 120 ms) and a zoom
// step, median of 7 runs. The page's clock counts whole milliseconds there.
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

const home = mkdtempSync(join(tmpdir(), 'ombrail-research-bench-'));
for (const sub of ['data', 'config', 'cache']) mkdirSync(join(home, sub));
mkdirSync(join(home, 'run'), { mode: 0o700 });
const env = { ...process.env, HOME: home, XDG_DATA_HOME: `${home}/data`, XDG_CONFIG_HOME: `${home}/config`, XDG_CACHE_HOME: `${home}/cache`, XDG_RUNTIME_DIR: `${home}/run` };
const out = spawnSync(program, ['ombrail://open/researchbench'], { env, encoding: 'utf8', timeout: 600_000 });
rmSync(home, { recursive: true, force: true });

/** Each figure's values, one per run, in the order printed. */
const runs = new Map();
for (const [, figure, value] of `${out.stdout}${out.stderr}`.matchAll(/BENCH (\w+) ([0-9.]+)/g)) runs.set(figure, [...(runs.get(figure) ?? []), Number(value)]);
if (!runs.has('viewer_open_ms') || !runs.has('bare_open_ms')) {
  console.error(`the PDF viewer in the real window: no figures\n${out.stdout}\n${out.stderr}`);
  process.exit(1);
}

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
for (const [row, figure] of [['window-pdf-open', 'open'], ['window-pdf-next', 'next'], ['window-pdf-zoom', 'zoom']]) {
  for (const [side, kind] of [['ours', 'viewer'], ['base', 'bare']]) for (const value of runs.get(`${kind}_${figure}_ms`)) console.log(`ROW ${row} ${side} ${value.toFixed(3)}`);
}
const row = (label, figure, goal) => {
  const [a, b] = [median(runs.get(`viewer_${figure}_ms`)), median(runs.get(`bare_${figure}_ms`))];
  console.log(`  ${label.padEnd(36)} ${a.toFixed(1).padStart(8)} ms ${b.toFixed(1).padStart(8)} ms   ${(a / b).toFixed(2)}x   ${goal}`);
};
console.log(`PDF viewer, 300-page PDF, in the real window (Xvfb), median of ${runs.get('viewer_open_ms').length} runs`);
console.log('                                         viewer       bare   ratio   goal');
row('source chosen → first page drawn', 'open', '< 400 ms');
row('next page (median of 20)', 'next', '< 120 ms');
row('zoom step 1.25 → 1.5', 'zoom', '');
console.log('(bare: the PDF library alone drawing the same page and its text)');
