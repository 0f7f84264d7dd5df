// A newcomer's first book inside the real window, against the local account
// server on the port the build names (run by library.sh): registration, the
// first-book state, onboarding, the novel form, the project's address, a
// duplicate from the library; then the window is killed and the account's
// database file is read from outside: both cards, and the project document
// decoded to the French template. Prints "PASS <check>" or "FAIL <check> ...".
//   node library.mjs <window test program> <account origin>
import { spawnSync } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import * as Y from 'yjs';
import { check, drive, journey, journeyArgs, load, register, secret, start, until } from './driver.mjs';

const { program, origin, port } = journeyArgs();
const { ProjectStructure } = await load('packages/core/src/index.ts');
const fr = (await load('packages/i18n/src/index.ts')).createTranslator('fr').t;

const TITLE = 'Les Ombres';
const COPY = fr('library.copyTitle', { title: TITLE });

/** Rows of a query on the database file, through the sqlite3 shell. */
function rows(file, sql) {
  const run = spawnSync('sqlite3', ['-readonly', '-json', file, sql], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`sqlite3: ${run.stderr}`);
  return run.stdout.trim() === '' ? [] : JSON.parse(run.stdout);
}

/** Clicks the element matching `selector` whose text is `text`, once it is shown. */
const clickText = (window, selector, text) =>
  until(
    window,
    `const found = [...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.textContent.trim() === ${JSON.stringify(text)});
    if (!found) return null;
    found.click();
    return true;`,
    `${text} to click`,
  );

await journey(port, async () => {
  const { window } = await start(program);
  await register(window, fr, 'Ada Lovelace', 'ada@example.test', 'correct horse battery');
  const empty = await drive(window, 'settled', fr('library.empty.title'));
  check('a newcomer sees the first-book state', empty.includes(fr('library.empty.title')), empty.slice(0, 200));
  // The menu bar is set by then: its place was kept, so the page never moved down.
  const heights = await window.run('return [window.firstHeight, window.innerHeight];');
  check('the menu bar arriving leaves the page the height it started with', heights[0] === heights[1], JSON.stringify(heights));

  await clickText(window, '.om-phead a', fr('library.newProject'));
  await drive(window, 'until', 'onboarding');
  await drive(window, 'click', fr('library.onboarding.continue'));
  await drive(window, 'until', 'new project');
  await drive(window, 'fill', fr('library.newProjectPage.titleLabel'), TITLE);
  await drive(window, 'click', fr('library.newProjectPage.create'));
  await drive(window, 'until', 'project home');
  const [, address] = await drive(window, 'route');
  // The project's landing, or the scene it opens next.
  const id = /^\/p\/([0-9a-z]{26})(?:\/|$)/.exec(address)?.[1];
  check('the new book opens at its address', id !== undefined, address);

  await drive(window, 'go', '/');
  await drive(window, 'until', 'home');
  await until(
    window,
    `const menu = document.querySelector('button[aria-label="' + CSS.escape(${JSON.stringify(fr('library.actions.menu', { title: TITLE }))}) + '"]');
    if (!menu) return null;
    menu.click();
    return true;`,
    'the book menu',
  );
  await clickText(window, '[role="menuitem"]', fr('library.actions.duplicate'));
  const duplicated = await drive(window, 'settled', fr('library.done.duplicated', { title: TITLE }));
  check('the library duplicates the book', duplicated.includes(COPY), duplicated.slice(0, 300));
  await window.kill();

  const me = await fetch(`${origin}/api/v1/me`, { headers: { Authorization: `Bearer ${secret('api-token')}` } }).then((r) => r.json());
  const folder = join(process.env.XDG_DATA_HOME ?? '', 'app.ombrail.desktop', 'db');
  const file = join(folder, `ombrail-${me.data.id}.sqlite`);
  check('the account database is named after the account', existsSync(file), readdirSync(folder).join(' '));

  const cards = rows(file, 'SELECT id, record FROM projects').map((row) => [row.id, JSON.parse(row.record).title]);
  const titles = cards.map(([, title]) => title).sort();
  check('the database holds both cards', JSON.stringify(titles) === JSON.stringify([TITLE, COPY]), JSON.stringify(cards));

  const doc = new Y.Doc();
  const name = `project:${id}`;
  for (const row of rows(file, `SELECT hex(snapshot) AS data FROM docs WHERE doc_name = '${name}'`)) Y.applyUpdate(doc, Buffer.from(row.data, 'hex'));
  for (const row of rows(file, `SELECT hex(data) AS data FROM updates WHERE doc_name = '${name}' ORDER BY seq`)) Y.applyUpdate(doc, Buffer.from(row.data, 'hex'));
  const structure = new ProjectStructure(doc);
  const meta = structure.meta();
  const tree = structure.tree();
  const path = [];
  for (let node = tree.find((n) => n.title === 'Manuscrit'); node; node = node.children[0]) path.push(node.title);
  const research = tree.find((n) => n.title === 'Recherche')?.children.map((n) => n.title) ?? [];
  structure.dispose();
  check('the project document holds the book', meta.title === TITLE && meta.language === 'fr' && meta.type === 'novel', JSON.stringify(meta));
  check('the binder is the French novel template', path.join(' › ') === 'Manuscrit › Partie 1 › Chapitre 1 › Scène 1', path.join(' › '));
  check('the research folders are the French ones', JSON.stringify(research) === JSON.stringify(['Personnages', 'Lieux']), JSON.stringify(research));
});
