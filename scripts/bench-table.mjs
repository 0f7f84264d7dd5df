// Sets the benchmarks' "ROW <row> <ours|base> <ms>" lines (one per run, read
// from the log `make bench` kept) into one table: each row beside its bare
// baseline from the same run, min / median / max of the runs, the ratio of
// the medians and the goal.
//   node scripts/bench-table.mjs <log>
import { readFileSync } from 'node:fs';

const ROWS = [
  ['chromium-key-dispatch-p95', 'key dispatch p95, editor page, Chromium', 'Tiptap + Yjs, same text', '≤ 1.3× and < 4 ms'],
  ['chromium-key-frame-p50', 'key → next frame p50, Chromium', 'Tiptap + Yjs, same text', '≤ 1.3×'],
  ['window-key-frame-p50', 'key → next frame p50, real window, editor page on an in-memory workspace', 'Tiptap + Yjs, same text', '≤ 1.3×'],
  ['window-key-frame-p95', 'key → next frame p95, same', 'Tiptap + Yjs, same text', '≤ 1.3×'],
  ['window-typing-last-offline', 'editor page online: last key → painted, 40 keys/s for 30 s, 4 busy processes, real window', 'editor page offline', '≤ 1.3×'],
  ['window-typing-p50-offline', 'editor page online: key → painted p50, same', 'editor page offline', '≤ 1.3×'],
  ['window-typing-p95-offline', 'editor page online: key → painted p95, same', 'editor page offline', '≤ 1.3×'],
  ['window-typing-last-bare', 'editor page online: last key → painted, same', 'bare page, same editor library', '≤ 1.5×; ≤ 150 ms idle'],
  ['window-typing-p50-bare', 'editor page online: key → painted p50, same', 'bare page, same editor library', '≤ 1.5×'],
  ['window-typing-p95-bare', 'editor page online: key → painted p95, same', 'bare page, same editor library', '≤ 1.5×'],
  ['window-typing-focus-last-bare', 'focus mode online: last key → painted, same', 'bare page, same editor library', ''],
  ['chromium-scene-open', 'binder click → 20k-word scene drawn, editable, cold, Chromium', 'bare open', '≤ 1.3×'],
  ['window-scene-open', 'same, real window', 'bare open', '≤ 1.3×'],
  ['chromium-scene-open-warm', 'binder click → 20k-word scene drawn, editable, warm (left moments before), Chromium', 'bare open', '≤ 1.3×'],
  ['window-scene-open-warm', 'same, real window', 'bare open', '≤ 1.3×'],
  ['binder-load', 'binder of 2,003 rows: page load → drawn, Chromium, real path', 'plain DOM tree, same stored data', '≤ 2×'],
  ['binder-rename', 'binder of 2,003 rows: rename, Enter → drawn, same', 'plain DOM tree', '≤ 1.5×, p95 < 25 ms'],
  ['binder-move', 'binder move, Alt+Down → drawn, same', 'plain DOM tree', '≤ 1.5×, p95 < 25 ms'],
  ['library-first-card', 'library of 300 projects, first card', 'plain 300-card page', '≤ 1.5×'],
  ['library-live-card', 'library of 300 projects, the page\'s own first live card', 'plain 300-card page', '≤ 1.5×'],
  ['window-start-sign-in', 'cold start → sign-in page drawn, real window', 'bare web view', '≤ 1.3×'],
  ['window-start-library', 'signed-in start → library of 30 projects painted, live, real window', 'bare web view painting 30 plain cards', '≤ 1.3×'],
  ['chromium-pdf-open', '300-page PDF: source chosen → first page drawn, Chromium', 'the PDF library alone', '< 400 ms'],
  ['window-pdf-open', 'same, real window', 'the PDF library alone', '< 400 ms'],
  ['chromium-pdf-next', 'PDF next page (median of 20), Chromium', 'the PDF library alone', '< 120 ms'],
  ['window-pdf-next', 'same, real window', 'the PDF library alone', '< 120 ms'],
  ['chromium-pdf-zoom', 'PDF zoom step 1.25 → 1.5, Chromium', 'the PDF library alone', '≤ 1.5×'],
  ['window-pdf-zoom', 'same, real window', 'the PDF library alone', '≤ 1.5×'],
  ['search-content', 'search over 1,000,000 words p95: content word', 'MiniSearch, same options', '≤ 2×'],
  ['search-short', 'search p95: 3 letters', 'MiniSearch, same options', '≤ 2×'],
  ['search-common', 'search p95: common word', 'MiniSearch, same options', '≤ 2×'],
  ['search-page-keys', 'search page, real keys, key → hits drawn p95 (200k words), Chromium', 'bare MiniSearch page, same keys', '≤ 1.5×, p95 < 50 ms'],
  ['window-value-write', '50 MiB stored PDF written through the page, real window', 'raw SQLite, same statements', '≤ 2×'],
  ['window-value-read', '50 MiB stored PDF read back through the page, real window', 'raw SQLite, same statements', '≤ 2×'],
  ['window-backup-now', 'back up now → backup listed, 50 MB account database, real window', 'VACUUM INTO (sqlite3)', '≤ 1.3×'],
];

const runs = new Map();
// The test runner may colour the start of a line: its escapes go first.
const log = readFileSync(process.argv[2], 'utf8').replace(/\x1b\[[0-9;]*m/g, '');
for (const [, row, side, value] of log.matchAll(/^ROW (\S+) (ours|base) ([0-9.]+)\s*$/gm)) {
  const key = `${row} ${side}`;
  runs.set(key, [...(runs.get(key) ?? []), Number(value)]);
}

const spread = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const p95 = sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.95))];
  return { min: sorted[0], median: sorted[sorted.length >> 1], max: sorted[sorted.length - 1], p95, n: sorted.length };
};
const ms = (value) => (value < 10 ? value.toFixed(2) : value.toFixed(1));
// Rows of many runs (a binder change each) have a p95 worth reading too.
const shown = (s) => `${ms(s.min)} / ${ms(s.median)} / ${ms(s.max)} ms (${s.n}${s.n >= 20 ? `, p95 ${ms(s.p95)}` : ''})`;

console.log('');
console.log('The table: each row beside its bare baseline from the same run, min / median / max (runs)');
for (const [row, label, baseline, goal] of ROWS) {
  const [ours, base] = [runs.get(`${row} ours`), runs.get(`${row} base`)];
  if (!ours || !base) {
    console.log(`  ${label}: not measured in this run`);
    continue;
  }
  const [a, b] = [spread(ours), spread(base)];
  console.log(`  ${label}`);
  console.log(`      ours ${shown(a).padEnd(46)} ${baseline}: ${shown(b).padEnd(46)} ${(a.median / b.median).toFixed(2)}×${goal ? `  (goal ${goal})` : ''}`);
}
