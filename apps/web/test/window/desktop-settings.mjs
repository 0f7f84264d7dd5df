// The desktop settings inside the real window, against the local account
// server on the port the build names (run by desktop-settings.sh, which also
// serves a signed update over https): at 1,440×900 and 1,024×700 the page never
// scrolls as a whole and passes nothing beyond the right edge; with no folder
// nothing can be backed up; a chosen folder reaches backup.json; a backup is
// listed; a restore whose backup went missing fails and leaves the workspace
// open; a restore starts the program again on the backup's data; a check the
// server does not answer says so; nine shortcuts; an update shows its
// progress, then fails to install or starts the program again.
//   node desktop-settings.mjs <window test program> <account origin>
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { check, drive, journey, journeyArgs, load, newProject, register, start, until as untilAnswer } from './driver.mjs';

const { program, port } = journeyArgs();
const i18n = await load('packages/i18n/src/index.ts');
const fr = i18n.createTranslator('fr').t;
const xdotool = (...args) => spawnSync('xdotool', args, { encoding: 'utf8' });
const shots = process.env.OMBRAIL_SHOTS;
const shoot = (name) => shots && spawnSync('import', ['-window', 'root', `${shots}/${name}.png`]);
const env = process.env;

/** Runs `condition` (a body returning a value) in the page until it is truthy; answers it, or null once the guard is over. */
const until = (window, condition) =>
  untilAnswer(window, `const value = await (async () => { ${condition} })(); return value ? value : null;`, condition).catch(() => null);

const text = (value) => JSON.stringify(value);
const button = (label) => `[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === ${text(label)} || b.getAttribute('aria-label') === ${text(label)})`;
const shows = (window, words) => until(window, `return document.body.textContent.includes(${text(words)});`);

/** The page's own measure: whether the document scrolls, and what passes the right edge. */
const shape = (window) =>
  window.run(`
    const root = document.scrollingElement;
    const past = [...document.querySelectorAll('body *')].filter((e) => e.getBoundingClientRect().right > innerWidth + 0.5).map((e) => e.className);
    return { width: innerWidth, height: innerHeight, scrolls: root.scrollHeight > root.clientHeight || root.scrollWidth > root.clientWidth, past: past.slice(0, 3),
      nav: document.querySelector('.om-settings-nav') !== null, rail: document.querySelector('.om-rail a[href]') !== null };`);

async function desktopPage(window) {
  await drive(window, 'go', '/settings/desktop');
  await drive(window, 'until', 'desktop');
  await shows(window, fr('desktop.settings.backup.last'));
}

/** The newest backup file of the folder. */
function newestFile(folder) {
  const files = readdirSync(folder).filter((name) => name.endsWith('.sqlite'));
  return files.map((name) => join(folder, name)).sort((a, b) => statSync(b).mtimeMs - statSync(a).mtimeMs)[0];
}

/** The program started again by itself: the same process, its page drawn anew on the library. */
const restarted = (window) => window.next(/WINDOW route \["home"/, 120_000);

const backups = mkdtempSync(join(env.HOME ?? tmpdir(), 'sauvegardes-'));

await journey(port, async (server) => {
  // The first launches: no update server to reach, a folder chooser that answers `backups`.
  env.OMBRAIL_TEST_FOLDER = backups;
  let { window } = await start(program);
  await register(window, fr, 'Ada Lovelace', 'ada@example.test', 'correct horse battery');
  await newProject(window, fr, 'Avant la sauvegarde');
  await desktopPage(window);

  const noFolder = await window.run(`return [${button(fr('desktop.settings.backup.saveNow'))}?.disabled, document.querySelector('section[aria-label=${text(fr('desktop.settings.backup.listTitle'))}]') !== null, document.body.textContent.includes(${text(fr('desktop.settings.backup.never'))})];`);
  check('no folder: back up now disabled, no list, never backed up', text(noFolder) === text([true, false, true]), text(noFolder));

  const shortcuts = await window.run(`
    const card = [...document.querySelectorAll('.om-card')].find((c) => c.textContent.includes(${text(fr('desktop.settings.shortcuts.title'))}));
    return [...card.querySelectorAll('li')].map((li) => [li.firstElementChild.textContent, [...li.querySelectorAll('kbd')].map((k) => k.textContent).join('+')]);`);
  check(
    'nine shortcuts, "Réglages" without its dots, Ctrl for the command key',
    shortcuts.length === 9 && shortcuts.some(([label, keys]) => label === 'Réglages' && keys.startsWith('Ctrl')) && !shortcuts.some(([label]) => label.endsWith('…')),
    text(shortcuts),
  );

  await drive(window, 'click', fr('desktop.settings.updates.check'));
  check('a check the server does not answer says so', await shows(window, fr('desktop.settings.updates.checkFailed')));
  check('and never that this is the latest version', !(await window.run(`return document.body.textContent.includes(${text(fr('desktop.settings.updates.upToDate'))});`)));

  await drive(window, 'click', fr('desktop.settings.backup.choose'));
  check('the chosen folder is shown', await shows(window, backups));
  const configFile = join(env.XDG_CONFIG_HOME, 'app.ombrail.desktop', 'backup.json');
  const stored = existsSync(configFile) ? JSON.parse(readFileSync(configFile, 'utf8')) : null;
  check('the chosen folder reaches backup.json', stored?.folder === backups, text(stored));

  await drive(window, 'click', fr('desktop.settings.backup.saveNow'));
  const listed = await until(window, `return document.querySelectorAll('section[aria-label=${text(fr('desktop.settings.backup.listTitle'))}] button').length === 1;`);
  check('back up now lists the backup', listed === true && newestFile(backups) !== undefined, String(listed));

  // With a folder and its list: the fullest the page gets.
  const id = xdotool('search', '--sync', '--onlyvisible', '--name', '^Ombrail').stdout.split('\n')[0];
  for (const [width, height] of [
    [1440, 900],
    [1024, 700],
  ]) {
    xdotool('windowsize', '--sync', id, String(width), String(height));
    await until(window, `return innerWidth === ${width};`);
    const seen = await shape(window);
    shoot(`desktop-${width}`);
    check(`desktop settings at ${width}×${height}: no page scroll, nothing past the right edge, side list and rail`, !seen.scrolls && seen.past.length === 0 && seen.nav && seen.rail, text(seen));
  }

  // What is written after the backup never reaches the account server (every
  // push is refused from now on), so only the local data could bring it back.
  const { failure } = await load('apps/account-server/src/http.ts');
  server.http.on('POST', '/api/v1/sync/push', failure(503, { code: 'unavailable' }));
  await newProject(window, fr, 'Après la sauvegarde');
  await desktopPage(window);
  await drive(window, 'click', fr('desktop.settings.backup.saveNow'));
  await until(window, `return document.querySelectorAll('section[aria-label=${text(fr('desktop.settings.backup.listTitle'))}] button').length === 2;`);
  // The newer backup is damaged after it was listed: the workspace is
  // released, the restore refused, and the workspace opened again.
  writeFileSync(newestFile(backups), 'ceci n’est pas une base de données');
  const restoreButtons = `[...document.querySelectorAll('section[aria-label=${text(fr('desktop.settings.backup.listTitle'))}] button')]`;
  await window.run(`${restoreButtons}[0].click(); return true;`);
  await drive(window, 'click', fr('desktop.settings.backup.restoreConfirm'));
  check('a refused restore says so in its dialog', await shows(window, fr('desktop.settings.backup.restoreFailed')));
  await drive(window, 'click', fr('desktop.settings.backup.cancel'));
  await drive(window, 'go', '/');
  await drive(window, 'until', 'home');
  check('the workspace is open again: the library lists the newer project', await shows(window, 'Après la sauvegarde'));

  await desktopPage(window);
  await until(window, `return ${restoreButtons}.length === 2;`);
  await window.run(`${restoreButtons}[1].click(); return true;`);
  await drive(window, 'click', fr('desktop.settings.backup.restoreConfirm'));
  await restarted(window);
  const library = await until(window, `const t = document.querySelector('main')?.textContent ?? ''; return t.includes('Avant la sauvegarde') ? t : null;`);
  check('the restore starts again on the backup: the earlier project is there, the later one gone', library !== null && !library.includes('Après la sauvegarde'), String(library));
  await window.kill();

  // An update offered by the signed manifest; an installer that cannot replace the program.
  Object.assign(env, {
    OMBRAIL_TEST_UPDATE_ENDPOINT: env.OMBRAIL_JOURNEY_UPDATE_ENDPOINT,
    OMBRAIL_TEST_UPDATE_CA: env.OMBRAIL_JOURNEY_UPDATE_CA,
    OMBRAIL_TEST_UPDATE_KEY: env.OMBRAIL_JOURNEY_UPDATE_KEY,
    OMBRAIL_TEST_UPDATE_INSTALLER: 'false',
  });
  const watchProgress = `
    window.progressSeen = [];
    new MutationObserver(() => {
      const bar = document.querySelector('[role="progressbar"][aria-label=${text(fr('desktop.settings.updates.progress'))}]');
      if (bar) window.progressSeen.push(Number(bar.getAttribute('aria-valuenow')));
    }).observe(document.body, { subtree: true, childList: true, attributes: true });
    return true;`;
  ({ window } = await start(program));
  await desktopPage(window);
  await drive(window, 'click', fr('desktop.settings.updates.check'));
  check('the signed manifest offers its version', await shows(window, fr('desktop.settings.updates.available', { version: '99.0.0' })));
  await window.run(watchProgress);
  await drive(window, 'click', fr('desktop.settings.updates.install'));
  check('an installer that cannot replace the program: the install failed', await shows(window, fr('desktop.settings.updates.installFailed')));
  const failedProgress = await window.run('return window.progressSeen;');
  check('the download showed its progress', failedProgress.length > 0 && Math.max(...failedProgress) > 0, text(failedProgress.slice(-5)));
  await window.kill();

  // The same update with an installer that takes the package: the program starts again.
  const installed = join(mkdtempSync(join(tmpdir(), 'installe-')), 'ombrail.deb');
  env.OMBRAIL_TEST_UPDATE_INSTALLER = `${env.OMBRAIL_JOURNEY_INSTALLER} ${installed}`;
  ({ window } = await start(program));
  await desktopPage(window);
  await drive(window, 'click', fr('desktop.settings.updates.check'));
  await shows(window, fr('desktop.settings.updates.available', { version: '99.0.0' }));
  await window.run(watchProgress);
  await drive(window, 'click', fr('desktop.settings.updates.install'));
  await restarted(window);
  const same = existsSync(installed) && readFileSync(installed).equals(readFileSync(env.OMBRAIL_JOURNEY_UPDATE_PACKAGE));
  check('the installed update starts again, its verified package handed to the installer', same);
  rmSync(join(installed, '..'), { recursive: true, force: true });
  await window.kill();
});
