// Focus mode in the real window, against the local account server on the port
// the build names, in a keyring session of its own (run by focus.sh): a new
// account and project, its scene's focus address, the window's own full
// screen (the web view's would eat Escape, f and F), real keys on a French
// keyboard ("ffx", "fête" with its circumflex key, quotes and "!" included)
// turned into French typography,
// Escape once back to the editor and out of full screen, the window closed, the program started again: the text is
// there; then, on a long scene, the caret's line kept above the floating bar
// on entering and while typing at the end. Prints "PASS <check>" or "FAIL <check> ..." lines.
//   node focus.mjs <window test program> <account origin>
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { check, drive, journey, journeyArgs, load, newProject, register, start, until } from './driver.mjs';

const { program, origin, port } = journeyArgs();
const fr = (await load('packages/i18n/src/index.ts')).createTranslator('fr').t;
const { applyTypography } = await load('packages/core/src/index.ts');

// The first keys are "f": the web view's own full screen took them as "leave full screen".
const TYPED = 'ffx, la fête. Il dit : "Bonjour !"';
const EXPECTED = applyTypography(TYPED, 'fr');

const xdotool = (...args) => spawnSync('xdotool', args, { encoding: 'utf8' });

// A French writer's keyboard, set before any program opens on the display.
const layout = spawnSync('setxkbmap', ['fr']);
if (layout.status !== 0) throw new Error(`setxkbmap: ${layout.stderr}`);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The page's own value once `read` (a function body) answers `expected`, or its answer once the guard is over. */
const poll = (window, read, expected) =>
  until(window, `const value = await (async () => { ${read} })(); return value === ${JSON.stringify(expected)} ? value : null;`, JSON.stringify(expected)).catch(() =>
    window.run(read),
  );

/** Closes the window as its close button does; its exit status, or "still open" after 10 s (then killed). */
async function close(window) {
  const id = xdotool('search', '--sync', '--onlyvisible', '--name', 'Ombrail').stdout.trim().split('\n')[0];
  spawnSync('python3', [join(import.meta.dirname, 'close_window.py'), id]);
  const closed = await Promise.race([window.exited, pause(10_000).then(() => 'still open')]);
  if (closed !== 0) await window.kill();
  return closed;
}

/**
 * Full screen is the window's own, asked through the program: the web view's
 * (which would eat Escape, f and F) is off. The virtual display has no window
 * manager to grant the window's, so the keys below are what tells.
 */
const PAGE_FULL_SCREEN = 'return document.fullscreenEnabled || document.fullscreenElement !== null;';

/** Where the page stands, for a failure's message. */
const WHERE = "return [location.hash, document.activeElement?.tagName, document.activeElement?.className, document.querySelectorAll('.ProseMirror').length];";
const TEXT = "return document.querySelector('.ProseMirror')?.textContent ?? null;";
const IN_TEXT = "return document.activeElement?.classList.contains('ProseMirror') ?? false;";
const TYPEWRITER = "return document.querySelector('.om-focus-btn[aria-pressed]')?.getAttribute('aria-pressed') ?? null;";
/** The caret's line, the top of the text's scroller and the top of the focus bar, once the page has drawn and scrolled. */
const CARET = `
  await document.fonts.ready;
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const view = document.querySelector('.ProseMirror').editor.view;
  const caret = view.coordsAtPos(view.state.selection.head);
  return { top: caret.top, bottom: caret.bottom, atEnd: view.state.selection.head === view.state.doc.content.size - 1,
    scroller: document.querySelector('.om-focus-scroll').getBoundingClientRect().top,
    bar: document.querySelector('.om-focusbar').getBoundingClientRect().top };`;
const LONG = Array.from({ length: 60 }, (_, i) => `Paragraphe ${i + 1} : la neige tombait sur le port, et les quais se taisaient sous le vent du large.`);

await journey(port, async () => {
  let { window } = await start(program);
  await register(window, fr, 'Ada Lovelace', 'focus@example.test', 'correct horse battery');
  await newProject(window, fr, 'Nuit blanche');
  const [, href] = await drive(window, 'route');
  const address = /\/p\/([0-9a-z]{26})\/n\/([0-9a-z]{26})$/.exec(href);
  check('a new project opens its first scene', address !== null, href);
  const focus = `/p/${address[1]}/n/${address[2]}/focus`;

  await drive(window, 'go', focus);
  await drive(window, 'until', 'focus');
  check('the text has the keyboard', (await poll(window, IN_TEXT, true)) === true, JSON.stringify(await window.run(WHERE)));
  check("the web view's own full screen stays off", (await window.run(PAGE_FULL_SCREEN)) === false);
  const id = xdotool('search', '--sync', '--onlyvisible', '--name', 'Ombrail').stdout.trim().split('\n')[0];
  xdotool('windowfocus', '--sync', id);
  const sent = spawnSync('python3', [join(import.meta.dirname, 'keys.py'), '25', TYPED], { encoding: 'utf8' });
  if (sent.status !== 0) throw new Error(`keys.py: ${sent.stderr}`);
  const typed = await poll(window, TEXT, EXPECTED);
  check('real keys in full screen arrive whole ("ffx", "fête"), with their quotes and "!", in French typography', typed === EXPECTED, JSON.stringify([typed, EXPECTED]));

  // Escape reaches the page: the first one leaves focus mode (and the window's full screen).
  xdotool('key', 'Escape');
  await drive(window, 'until', 'node');
  check('the first Escape lands on the scene', true);

  // The window's close waits for the pending writes; the next start finds the text.
  const closed = await close(window);
  check('the window closes', closed === 0, String(closed));

  ({ window } = await start(program));
  await drive(window, 'go', focus);
  await drive(window, 'until', 'focus');
  const kept = await poll(window, TEXT, EXPECTED);
  check('the text is there after a restart', kept === EXPECTED, JSON.stringify(kept));

  // A long scene, typewriter mode off: entering with the caret at the end and
  // typing lines there keep the caret's line above the floating bar.
  await window.run(`
    const data = new DataTransfer();
    data.setData('text/plain', ${JSON.stringify(LONG.join('\n'))});
    document.querySelector('.ProseMirror').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    return true;`);
  if ((await window.run(TYPEWRITER)) === 'true') await drive(window, 'click', fr('ui.focusBar.typewriter'));
  check('typewriter mode off', (await poll(window, TYPEWRITER, 'false')) === 'false');
  await drive(window, 'go', focus.replace(/\/focus$/, ''));
  await drive(window, 'until', 'node');
  await drive(window, 'go', focus);
  await drive(window, 'until', 'focus');
  await poll(window, IN_TEXT, true);
  const entered = await window.run(CARET);
  check('entering a long scene: the caret at its end, above the focus bar', entered.atEnd && entered.bottom <= entered.bar, JSON.stringify(entered));
  xdotool('windowfocus', '--sync', xdotool('search', '--sync', '--onlyvisible', '--name', 'Ombrail').stdout.trim().split('\n')[0]);
  for (let line = 1; line <= 3; line += 1) {
    xdotool('key', 'Return');
    xdotool('type', '--delay', '20', 'Une ligne de plus.');
    await poll(window, `return document.querySelector('.ProseMirror').textContent.split('Une ligne de plus.').length - 1;`, line);
    const typed = await window.run(CARET);
    check(`line ${line} typed at the end: the caret above the focus bar`, typed.bottom <= typed.bar && typed.top >= typed.scroller, JSON.stringify(typed));
  }
  await close(window);
  // The web view's helper processes outlive the program by a moment, writing
  // their shader cache into the home folder the keyring session then removes.
  await pause(2_000);
});
