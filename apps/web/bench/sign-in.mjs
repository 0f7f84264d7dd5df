// npm run bench (apps/web): from the password form's submit to the library
// painted, in Chromium on the web build against the local account server,
// median of 10 sign-ins; beside it the server's own time for the same
// sign-in (a direct call from Node). Goal: at most 150 ms above the server.
import { runnerImport } from 'vite';

const RUNS = 10;
const harness = (await runnerImport(new URL('../test/sign-in/harness.ts', import.meta.url).pathname)).module;
const { PASSWORD, buildWeb, fr, open, removeBuild, stage } = harness;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const outDir = await buildWeb();
const s = await stage(outDir);
try {
  const email = 'bench@example.test';
  const call = (path, body) =>
    fetch(`${s.server.url}/api/v1${path}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  const device = { platform: 'linux', name: 'bench', app_version: '0' };
  await call('/auth/register', { name: 'Bench', email, password: PASSWORD, locale: 'fr', marketing_opt_in: false, device });

  const serverTimes = [];
  for (let run = 0; run <= RUNS; run += 1) {
    const started = performance.now();
    const answer = await call('/auth/login', { email, password: PASSWORD, remember: true, device });
    await answer.text();
    if (run > 0) serverTimes.push(performance.now() - started);
  }

  const pageTimes = [];
  for (let run = 0; run <= RUNS; run += 1) {
    const context = await s.context();
    const page = await open(context, s.origin, '/login');
    await page.getByLabel(fr('auth.fields.email')).fill(email);
    await page.getByLabel(fr('auth.fields.password'), { exact: true }).fill(PASSWORD);
    const submit = fr('auth.login.submit');
    const elapsed = await page.evaluate(
      ([label, title]) =>
        new Promise((resolve, reject) => {
          const button = [...document.querySelectorAll('button')].find((b) => b.textContent === label);
          const started = performance.now();
          const painted = () => requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - started)));
          // The library shows itself by its page heading; a hang guard names what never came.
          const guard = setTimeout(() => reject(new Error('never came: the library')), 60_000);
          new MutationObserver((_, observer) => {
            if (![...document.querySelectorAll('h1')].some((heading) => heading.textContent === title)) return;
            observer.disconnect();
            clearTimeout(guard);
            painted();
          }).observe(document.body, { childList: true, subtree: true, characterData: true });
          button.click();
        }),
      [submit, fr('library.title')],
    );
    if (run > 0) pageTimes.push(elapsed);
    await context.close();
  }
  const [page, server] = [median(pageTimes), median(serverTimes)];
  console.log(`password sign-in to the library painted (Chromium, median of ${RUNS})`);
  console.log(`  application                    ${page.toFixed(1).padStart(9)} ms`);
  console.log(`  server's own sign-in           ${server.toFixed(1).padStart(9)} ms`);
  console.log(`  above the server               ${(page - server).toFixed(1).padStart(9)} ms (goal: at most 150 ms)`);
} finally {
  await s.close();
  await removeBuild(outDir);
}
