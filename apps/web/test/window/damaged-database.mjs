// A damaged account database at start, inside the real window, against the
// local account server on the port the build names (run by
// damaged-database.sh): a book reaches the server, the window is killed, the
// database file's header is overwritten from outside; at the next start the
// writer is told the data is damaged (never the general error), with the
// backups, retry and the set-aside on offer, and the screen fits the window at
// 1,440×900 and 1,024×700; setting the file aside keeps it, byte for byte,
// beside the new one, and the library opens again with the book from the
// server. Prints "PASS <check>" or "FAIL <check> ...".
//   node damaged-database.mjs <window test program> <account origin>
import { spawnSync } from 'node:child_process';
import { closeSync, existsSync, mkdirSync, openSync, readFileSync, readdirSync, writeSync } from 'node:fs';
import { join } from 'node:path';
import { check, drive, journey, journeyArgs, load, newProject, register, root, secret, start, until } from './driver.mjs';

const { program, origin, port } = journeyArgs();
const fr = (await load('packages/i18n/src/index.ts')).createTranslator('fr').t;
const text = (value) => JSON.stringify(value);
const TITLE = 'Avant les dégâts';
const artifacts = process.env.OMBRAIL_ARTIFACTS ?? join(root, 'build/artifacts/window');
mkdirSync(artifacts, { recursive: true });
const xdotool = (...args) => spawnSync('xdotool', args, { encoding: 'utf8' });

/** The account's status on the server, as the device reads it. */
async function serverStatus() {
  const answer = await fetch(`${origin}/api/v1/sync/status`, { headers: { Authorization: `Bearer ${secret('api-token')}` } });
  return answer.json();
}

/** The page's own measure: whether the document scrolls, and what passes the right edge. */
const shape = (window) =>
  window.run(`
    const root = document.scrollingElement;
    const past = [...document.querySelectorAll('body *')].filter((e) => e.getBoundingClientRect().right > innerWidth + 0.5).map((e) => e.className);
    return { width: innerWidth, scrolls: root.scrollHeight > root.clientHeight || root.scrollWidth > root.clientWidth, past: past.slice(0, 3) };`);

/** The heading once it reads `expected` (the library's frame shows first, while the store opens); else the last one seen. */
const heading = async (window, expected) => {
  try {
    return await until(window, `return document.querySelector('h1')?.textContent === ${text(expected)} ? ${text(expected)} : null;`, expected);
  } catch {
    return window.run(`return document.querySelector('h1')?.textContent ?? '';`);
  }
};

await journey(port, async () => {
  let { window } = await start(program);
  await register(window, fr, 'Ada Lovelace', 'ada@example.test', 'correct horse battery');
  await newProject(window, fr, TITLE);
  const [, address] = await drive(window, 'route');
  const projectId = /^\/p\/([0-9a-z]+)\//.exec(address)?.[1] ?? address;
  // The book is on the server before the file goes bad: the way out starts again from there.
  let onServer = false;
  for (let tries = 0; tries < 600 && !onServer; tries += 1) {
    onServer = ((await serverStatus()).data?.projects ?? []).some((project) => project.id === projectId);
    if (!onServer) await new Promise((resolve) => setTimeout(resolve, 100));
  }
  check('the book reaches the server', onServer, projectId);
  const me = (await (await fetch(`${origin}/api/v1/me`, { headers: { Authorization: `Bearer ${secret('api-token')}` } })).json()).data;
  await window.kill();

  // Not a database any more: the header's first hundred bytes overwritten,
  // once the journal is folded into the file (else its copy of the first page
  // would stand in for the damaged one).
  const folder = join(process.env.XDG_DATA_HOME ?? '', 'app.ombrail.desktop', 'db');
  const file = join(folder, `ombrail-${me.id}.sqlite`);
  const folded = spawnSync('sqlite3', [file, 'PRAGMA wal_checkpoint(TRUNCATE);'], { encoding: 'utf8' });
  check('the journal is folded into the file', folded.status === 0, folded.stderr);
  const fd = openSync(file, 'r+');
  writeSync(fd, Buffer.alloc(100, 0x5a), 0, 100, 0);
  closeSync(fd);
  const damaged = readFileSync(file);

  ({ window } = await start(program));
  const title = await heading(window, fr('app.storage.title.damaged'));
  check('the writer is told the data is damaged, not that something went wrong', title === fr('app.storage.title.damaged'), title);
  await until(window, `return document.body.textContent.includes(${text(fr('app.storage.noBackup'))}) || null;`, 'the backups listed');
  const offered = await window.run(`
    const labels = [...document.querySelectorAll('button')].map((b) => b.textContent.trim());
    return [${text(fr('app.error.retry'))}, ${text(fr('app.storage.aside'))}].map((label) => labels.includes(label)).concat(document.body.textContent.includes(${text(fr('app.storage.noBackup'))}));`);
  check('retry, the set-aside and the backups (none yet) are on offer', text(offered) === text([true, true, true]), text(offered));

  const id = xdotool('search', '--sync', '--onlyvisible', '--name', '^Ombrail').stdout.split('\n')[0];
  for (const [width, height] of [
    [1440, 900],
    [1024, 700],
  ]) {
    xdotool('windowsize', '--sync', id, String(width), String(height));
    await until(window, `return innerWidth === ${width} || null;`, `a window ${width} wide`);
    const seen = await shape(window);
    spawnSync('import', ['-window', id, join(artifacts, `damaged-database-${width}.png`)]);
    check(`the damaged-data screen at ${width}×${height}: no page scroll, nothing past the right edge`, !seen.scrolls && seen.past.length === 0, text(seen));
  }

  await drive(window, 'click', fr('app.storage.aside'));
  const asked = await until(window, `return document.querySelector('[role="dialog"]')?.textContent || null;`, 'the confirmation');
  check('the confirmation says the file is kept', asked.includes(fr('app.storage.asideConfirmText')), asked);
  check('nothing is moved before the writer confirms', existsSync(file) && readFileSync(file).equals(damaged));
  await drive(window, 'click', fr('app.storage.asideConfirm'));
  const kept = await until(window, `return document.querySelector('[data-kept-path]')?.textContent || null;`, 'the kept path');
  check('the screen says where the file is kept', kept.startsWith(folder) && kept !== file, kept);
  check('the damaged file is kept byte for byte', existsSync(kept) && readFileSync(kept).equals(damaged), readdirSync(folder).join(' '));

  // The page starts again: nothing of the workspace that met the damaged file carries over.
  await drive(window, 'click', fr('app.storage.continue'));
  await window.next(/WINDOW driven/, 120_000);
  await drive(window, 'until', 'home');
  const library = await drive(window, 'settled', TITLE);
  check('the library opens again with the book from the server', library.includes(TITLE), library.slice(0, 300));
  check('the damaged file is still there after the new start', existsSync(kept) && readFileSync(kept).equals(damaged));
  await window.kill();
});
