// Keys typed right before a click land in the text they were typed into
// (run by click-after-keys.sh): in the real window, against the local account
// server, a paragraph typed with real keys on a French keyboard into a
// scene's end while the page is slower than the keys (each key costs the page
// 60 ms, as on a busy machine), and another scene clicked in the binder right
// after the last key. The first scene holds every character, once, at its
// end; the second scene holds none. Prints "PASS <check>" or "FAIL <check> ..." lines.
//   node click-after-keys.mjs <window test program> <account origin>
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { addSceneFromBinder, binderRowPoint, caretAtEndScript, check, drive, journey, journeyArgs, load, newProject, register, start, until } from './driver.mjs';
import { windowId } from './frame.mjs';

const { program, port } = journeyArgs();
const fr = (await load('packages/i18n/src/index.ts')).createTranslator('fr').t;
const { applyTypography } = await load('packages/core/src/index.ts');

const OPENING = 'Au port.';
const PARAGRAPH = " La marée montait sur les quais de pierre et le vent d'ouest chassait la neige vers l'église.";
const EXPECTED = applyTypography(OPENING + PARAGRAPH, 'fr');
/** Characters a second: a fast writer, faster than the slowed page. */
const RATE = 40;

const TEXT = "return document.querySelector('.om-app-content .ProseMirror')?.textContent ?? null;";
const path = "return location.hash || location.pathname;";

/** The caret at the end of the text, which has the keyboard. */
const CARET_AT_END = `${caretAtEndScript("document.querySelector('.om-app-content .ProseMirror')")}
  return text.classList.contains('ProseMirror-focused') ? true : null;`;

/** Each key costs the page 60 ms from now on, in this document. */
const SLOW = `
  document.addEventListener('keydown', () => {
    const end = performance.now() + 60;
    while (performance.now() < end);
  }, true);
  return true;`;

/** The middle of a binder row, in the window's own coordinates (the menu bar above the page). */
// A French writer's keyboard, set before any program opens on the display.
const layout = spawnSync('setxkbmap', ['fr']);
if (layout.status !== 0) throw new Error(`setxkbmap: ${layout.stderr}`);

await journey(port, async () => {
  const { window } = await start(program);
  await register(window, fr, 'Ada Lovelace', 'keys@example.test', 'correct horse battery');
  await newProject(window, fr, 'La Marée');
  const [, projectId, first] = /\/p\/([0-9a-z]{26})\/n\/([0-9a-z]{26})/.exec(await window.run(path)) ?? [];
  await until(window, CARET_AT_END, 'the first scene');
  await window.run(`document.querySelector('.om-app-content .ProseMirror').editor.commands.insertContent(${JSON.stringify(OPENING)}); return true;`);

  // A second scene from the binder's add menu.
  await addSceneFromBinder(window, fr);
  const second = await until(window, `const m = /\\/n\\/([0-9a-z]{26})/.exec(location.hash || location.pathname); return m && m[1] !== '${projectId}' && m[1] !== '${first}' ? m[1] : null;`, 'the new scene');

  await drive(window, 'go', `/p/${projectId}/n/${first}`);
  await drive(window, 'until', 'node');
  await until(window, `const t = document.querySelector('.om-app-content .ProseMirror')?.textContent; return t === ${JSON.stringify(applyTypography(OPENING, 'fr'))} ? true : null;`, 'the first scene again');
  await until(window, CARET_AT_END, 'the caret at the end');
  const target = await until(window, binderRowPoint(second), 'the second scene in the binder');
  await window.run(SLOW);

  const id = windowId();
  spawnSync('xdotool', ['windowfocus', '--sync', id]);
  const sent = spawnSync('python3', [join(import.meta.dirname, 'keys.py'), String(RATE), PARAGRAPH], { encoding: 'utf8' });
  if (sent.status !== 0) throw new Error(`keys.py: ${sent.stderr}`);
  spawnSync('xdotool', ['mousemove', '--window', id, String(target.x), String(target.y), 'click', '1']);

  await until(window, `return (location.hash || location.pathname).includes('${second}') ? true : null;`, 'the click on the second scene', 60_000);
  const kept = await until(window, `
    const docs = document.querySelector('.om-app-content .ProseMirror');
    return docs && !(location.hash || location.pathname).includes('${first}') ? docs.textContent : null;`, 'the second scene shown');
  check('the scene clicked holds none of the keys', kept === '', JSON.stringify(kept));

  await drive(window, 'go', `/p/${projectId}/n/${first}`);
  await drive(window, 'until', 'node');
  const text = await until(window, `const t = document.querySelector('.om-app-content .ProseMirror')?.textContent; return t && t.length >= ${EXPECTED.length} ? t : null;`, 'the first scene with the paragraph', 60_000).catch(() => null);
  check('the first scene holds every key typed before the click, in order', text === EXPECTED, JSON.stringify([await window.run(TEXT), EXPECTED]));
  await window.kill();
});
