// npm run bench (apps/web), after scripts/build.sh:
// - the desktop build's initial load (what index.html loads before any page
//   is asked for), brotli-compressed; goal at most 250 KB;
// - from exec to the sign-in page drawn in the real window (the local
//   account server answering that nobody is signed in), median of 5 fresh
//   starts, beside a bare web view's first script; goal at most 1.5x.
//   Each start has a fresh home (no stored token, no data), but the machine's
//   GPU shader cache is kept across the runs, as on a writer's machine: with
//   a software renderer (Xvfb), an empty one costs the first drawn frame a
//   few hundred milliseconds of shader compiling, paid once per machine. The
//   first start, with the cache still empty, is printed apart.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import { againInWindowSession } from './window-session.mjs';

const RUNS = 5;
const here = dirname(new URL(import.meta.url).pathname);
const root = join(here, '../../..');
const build = join(root, 'build/desktop');

const again = againInWindowSession(root);
if (again) process.exit(again.status ?? 1);

/** The entry page's scripts and style sheets, and every module they import statically. */
function initialLoad(folder) {
  const html = readFileSync(join(folder, 'index.html'), 'utf8');
  const pending = [...html.matchAll(/(?:src|href)="\.\/([^"]+\.(?:js|css))"/g)].map((m) => m[1]);
  const seen = new Set(['index.html']);
  while (pending.length > 0) {
    const file = pending.pop();
    if (seen.has(file)) continue;
    seen.add(file);
    if (!file.endsWith('.js')) continue;
    const text = readFileSync(join(folder, file), 'utf8');
    // Static imports only: `import(...)` is what loads on demand.
    for (const m of text.matchAll(/(?:^|[;\n}])\s*import\s*(?:[\w*{}\s,$]+from\s*)?["']\.\/([^"']+)["']/g)) pending.push(join(dirname(file), m[1]));
  }
  let raw = 0;
  let compressed = 0;
  for (const file of seen) {
    const bytes = readFileSync(join(folder, file));
    raw += bytes.length;
    compressed += brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  }
  return { files: seen.size, raw, compressed };
}

function freshHome() {
  const home = mkdtempSync(join(tmpdir(), 'ombrail-bench-'));
  for (const sub of ['data', 'config', 'cache']) mkdirSync(join(home, sub));
  mkdirSync(join(home, 'run'), { mode: 0o700 });
  return home;
}

/** Milliseconds from exec to the figure the program prints (an epoch time). */
function timed(command, figure, shaderCache) {
  const home = freshHome();
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: `${home}/data`, XDG_CONFIG_HOME: `${home}/config`, XDG_CACHE_HOME: `${home}/cache`, XDG_RUNTIME_DIR: `${home}/run`, MESA_SHADER_CACHE_DIR: shaderCache };
  const started = performance.timeOrigin + performance.now();
  const out = spawnSync(command[0], command.slice(1), { env, encoding: 'utf8', timeout: 120_000 });
  rmSync(home, { recursive: true, force: true });
  const found = new RegExp(`BENCH ${figure} ([0-9.]+)`).exec(`${out.stdout}${out.stderr}`);
  if (!found) throw new Error(`${command[0]}: no ${figure}\n${out.stdout}\n${out.stderr}`);
  return Number(found[1]) - started;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const load = initialLoad(join(root, 'apps/web/dist-desktop'));
console.log('desktop build, initial load');
console.log(`  files                          ${String(load.files).padStart(9)}`);
console.log(`  raw                            ${(load.raw / 1024).toFixed(1).padStart(9)} KB`);
console.log(`  brotli                         ${(load.compressed / 1024).toFixed(1).padStart(9)} KB (goal: at most 250 KB)`);

const origin = /OMBRAIL_ACCOUNT_ORIGIN:STRING=(.*)/.exec(readFileSync(join(build, 'CMakeCache.txt'), 'utf8'))?.[1] ?? '';
const port = /^http:\/\/127\.0\.0\.1:(\d+)$/.exec(origin)?.[1];
if (!port) {
  console.log(`start to sign-in: built against ${origin}, not the local account server; not measured`);
  process.exit(0);
}
const state = mkdtempSync(join(tmpdir(), 'ombrail-bench-server-'));
const shaders = mkdtempSync(join(tmpdir(), 'ombrail-bench-shaders-'));
const server = spawn(process.execPath, [join(root, 'scripts/account-server.mjs'), '--folder', state, '--port', port], { stdio: ['ignore', 'pipe', 'inherit'] });
await new Promise((resolve, reject) => {
  server.stdout.on('data', (chunk) => String(chunk).includes('listening') && resolve());
  server.on('exit', () => reject(new Error('the account server stopped')));
});
try {
  const window = [join(build, 'ombrail_window_test'), 'ombrail://open/route'];
  const bare = [join(build, 'ombrail_bare_window')];
  const firstStart = timed(window, 'landed_epoch_ms', shaders);
  timed(bare, 'first_script_epoch_ms', shaders);
  const windowStarts = [];
  const bareStarts = [];
  for (let run = 0; run < RUNS; run += 1) {
    windowStarts.push(timed(window, 'landed_epoch_ms', shaders));
    bareStarts.push(timed(bare, 'first_script_epoch_ms', shaders));
  }
  const [w, b] = [median(windowStarts), median(bareStarts)];
  console.log(`start to the sign-in page in the real window (median of ${RUNS}, Xvfb)`);
  console.log(`  application                    ${w.toFixed(1).padStart(9)} ms`);
  console.log(`  bare web view, first script    ${b.toFixed(1).padStart(9)} ms`);
  console.log(`  ratio                          ${(w / b).toFixed(2).padStart(9)} (goal: at most 1.5)`);
  console.log(`  application, empty shader cache ${firstStart.toFixed(1).padStart(9)} ms (the first start, one run)`);
  // The table's rows (scripts/bench-table.mjs): one line per start.
  for (const ms of windowStarts) console.log(`ROW window-start-sign-in ours ${ms.toFixed(3)}`);
  for (const ms of bareStarts) console.log(`ROW window-start-sign-in base ${ms.toFixed(3)}`);
} finally {
  server.kill();
  rmSync(state, { recursive: true, force: true });
  rmSync(shaders, { recursive: true, force: true });
}
