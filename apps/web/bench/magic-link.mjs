// npm run bench (apps/web), after scripts/build.sh: a magic link handed to
// the running program by a second launch, until the library is painted in
// the window; median of 5 (goal: at most 1 s). Beside it, the second
// launch's own time from exec to exit (the hand-over alone). Runs in a
// keyring session of its own under a virtual display.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { runnerImport } from 'vite';
import { againInWindowSession } from './window-session.mjs';

const RUNS = 5;
const here = dirname(new URL(import.meta.url).pathname);
const root = join(here, '../../..');
const build = join(root, 'build/desktop');

const again = againInWindowSession(root, { stdio: ['ignore', 'pipe', 'pipe'], encoding: 'utf8' });
if (again) {
  // Only the figures: the program's own lines stay out of the report, unless it failed.
  if (again.status !== 0) process.stderr.write(`${again.stdout}\n${again.stderr}\n`);
  process.stdout.write(`${again.stdout.split('\n').filter((line) => line.startsWith('  ') || line.startsWith('magic')).join('\n')}\n`);
  process.exit(again.status ?? 1);
}

const origin = /OMBRAIL_ACCOUNT_ORIGIN:STRING=(.*)/.exec(readFileSync(join(build, 'CMakeCache.txt'), 'utf8'))?.[1] ?? '';
const port = Number(/^http:\/\/127\.0\.0\.1:(\d+)$/.exec(origin)?.[1]);
if (!port) {
  console.log(`magic link in the window: built against ${origin}, not the local account server; not measured`);
  process.exit(0);
}
const { drive, launch } = await import('../test/window/driver.mjs');
const { AccountServer } = (await runnerImport(join(root, 'apps/account-server/src/account-server.ts'))).module;
const fr = (await runnerImport(join(root, 'packages/i18n/src/index.ts'))).module.createTranslator('fr').t;
const program = join(build, 'ombrail_window_test');
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const server = await AccountServer.start({ port });
const window = launch(program, 'ombrail://open/drive');
try {
  const email = 'bench@example.test';
  const device = { platform: 'linux', name: 'bench', app_version: '0' };
  await fetch(`${origin}/api/v1/auth/register`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ name: 'Bench', email, password: 'correct horse battery', locale: 'fr', marketing_opt_in: false, device }),
  });
  await window.next(/WINDOW driven "login"/);
  const painted = [];
  const handover = [];
  for (let run = 0; run <= RUNS; run += 1) {
    await drive(window, 'fill', fr('auth.fields.email'), email);
    await drive(window, 'click', fr('auth.login.magic'));
    await drive(window, 'until', 'magic sent');
    const { link } = server.lastMail(email);
    const library = drive(window, 'until', 'home');
    const started = performance.now();
    const second = launch(program, link);
    await second.exited;
    const handed = performance.now() - started;
    await library;
    if (run > 0) {
      painted.push(performance.now() - started);
      handover.push(handed);
    }
    // Sign-out sits in the account menu and confirms in a dialog, as the window's sign-in test drives it.
    await drive(window, 'signOut', fr('library.account'), fr('app.home.logout'));
    await drive(window, 'until', 'login');
    server.advanceClock(61_000);
  }
  console.log(`magic link by a second launch to the library painted (real window, median of ${RUNS}, Xvfb)`);
  console.log(`  application                    ${median(painted).toFixed(1).padStart(9)} ms (goal: at most 1000 ms)`);
  console.log(`  second launch, exec to exit    ${median(handover).toFixed(1).padStart(9)} ms`);
} finally {
  await window.kill();
  await server.close();
}
