// The editor page inside the real window, against the local account server
// on the port the build names, in a keyring session of its own (run by
// editor.sh): a new novel, real keys into its first scene (« Synchronisé »
// only once the server holds them), a second scene
// added from the binder, the window closed at once (its close guard writes
// what is pending), the program started again: both texts and the new scene
// are there, and a comment on a word keeps its highlight, which « Voir dans
// le texte » finds; a long binder scrolled far down keeps its place; then a
// Chromium device of the same account receives them.
// Prints "PASS <check>" or "FAIL <check> ..." lines.
//   node editor.mjs <window test program> <account origin>
import { spawnSync } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { build, preview } from 'vite';
import { addSceneFromBinder, check, drive, journey, journeyArgs, load, newProject, register, root, start, until } from './driver.mjs';

const { program, origin, port } = journeyArgs();
const here = import.meta.dirname;
const web = join(root, 'apps/web');
const { launchChromium } = await load('tests/browser/src/index.ts');
const fr = (await load('packages/i18n/src/index.ts')).createTranslator('fr').t;
const { docPlainText } = await load('packages/core/src/index.ts');

const EMAIL = 'ada@example.test';
const PASSWORD = 'correct horse battery';
const FIRST = 'Il pleuvait sur Brest, ce jour-là.';
const SECOND = 'Le matin revint.';

const xdotool = (...args) => spawnSync('xdotool', args, { encoding: 'utf8' });
function typeKeys(text) {
  const id = xdotool('search', '--sync', '--onlyvisible', '--name', '^Ombrail').stdout.split('\n')[0];
  xdotool('windowfocus', '--sync', id);
  xdotool('type', '--delay', '20', text);
  return id;
}

const editorText = "const e = document.querySelector('.om-app-content .ProseMirror'); return e ? e.textContent : null;";
const focusEditor = "const e = document.querySelector('.om-app-content .ProseMirror'); if (!e) return null; e.focus(); return true;";
const binderTitles = "return [...document.querySelectorAll('.om-app-binder .om-bnode-title')].map((n) => n.textContent);";
const path = 'return location.hash || location.pathname;';
const WORD = 'Brest';
/** The highlighted passages of the open text, with their classes. */
const highlights = "return [...document.querySelectorAll('.om-app-content .ProseMirror mark.om-hl')].map((m) => `${m.className}:${m.textContent}`);";
const reviewShown = `return document.querySelector('[aria-label="${fr('review.page.panel')}"] textarea') ? true : null;`;
/** Selects the word in the open text as a drag over it would. */
const selectWord = `const e = document.querySelector('.om-app-content .ProseMirror'); if (!e?.editor) return null;
  let from = -1; e.editor.state.doc.descendants((node, pos) => { if (from < 0 && node.isText && node.text.includes('${WORD}')) from = pos + node.text.indexOf('${WORD}'); });
  if (from < 0) return null; e.editor.commands.setTextSelection({ from, to: from + ${WORD.length} }); return true;`;
/** Types a comment into the comments panel's new-thread field. */
const writeComment = (label, text) => `const named = [...document.querySelectorAll('label')].find((l) => l.textContent.trim() === ${JSON.stringify(label)});
  const field = named && document.getElementById(named.htmlFor); if (!field) return null;
  Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(field, ${JSON.stringify(text)});
  field.dispatchEvent(new Event('input', { bubbles: true })); return true;`;
/** Clicks the button named `text` inside the comment thread holding `holding`. */
const clickInThread = (holding, text) => `const thread = [...document.querySelectorAll('article.om-thread')].find((a) => a.textContent.includes(${JSON.stringify(holding)}));
  const button = thread && [...thread.querySelectorAll('button')].find((b) => b.textContent.trim() === ${JSON.stringify(text)});
  if (!button) return null; button.click(); return true;`;

let projectId = '';
let scenes = [];
await journey(port, async (server) => {
  let { window } = await start(program);
  await register(window, fr, 'Ada Lovelace', EMAIL, PASSWORD);

  // A new novel lands on its first scene, where real keys go in.
  await newProject(window, fr, 'La Traversée');
  await until(window, focusEditor, 'editor');
  const windowId = typeKeys(FIRST);
  const typed = await until(window, `const t = document.querySelector('.ProseMirror')?.textContent ?? ''; return t.includes('ce jour') ? t : null;`, 'typed text');
  check('real keys reach the scene', typed.includes('Brest'), typed);
  const first = /\/p\/([0-9a-z]{26})\/n\/([0-9a-z]{26})/.exec(await window.run(path));
  projectId = first?.[1] ?? '';

  // « Synchronisé » comes only once the server holds every key typed: read there the moment the page first says so.
  await until(window, `return (document.querySelector('.ProseMirror')?.textContent ?? '').trimEnd().endsWith('.') ? true : null;`, 'every key typed');
  await until(window, `return document.querySelector('.om-statusbar .om-sync')?.textContent === ${JSON.stringify(fr('ui.sync.synced'))} ? true : null;`, '« Synchronisé »');
  const onServer = server.log(projectId).filter((entry) => entry.docName.startsWith('doc:')).map((entry) => docPlainText(server.docState(entry.docName)));
  check('« Synchronisé » shows once the server holds the last key', onServer.some((text) => text.includes(FIRST)), JSON.stringify(onServer));

  // A comment on a word, from the review page's panel: it is highlighted at once.
  await drive(window, 'go', `/p/${projectId}/n/${first?.[2]}/review`);
  await until(window, reviewShown, 'the review page');
  await until(window, selectWord, 'the word selected');
  await until(window, writeComment(fr('review.comments.text'), 'Quel port ?'), 'the comment field');
  await drive(window, 'click', fr('review.comments.add'));
  const drawn = await until(window, `const h = (() => { ${highlights} })(); return h.length > 0 ? h : null;`, 'the new highlight');
  check('a new comment highlights its word', JSON.stringify(drawn) === JSON.stringify([`om-hl:${WORD}`]), JSON.stringify(drawn));
  await drive(window, 'go', `/p/${projectId}/n/${first?.[2]}`);
  await drive(window, 'until', 'node');

  // A second scene from the binder's add menu, with the caret in it.
  await addSceneFromBinder(window, fr);
  await until(window, `return location.href.includes('${first?.[2]}') ? null : true;`, 'the new scene');
  await until(window, "return document.activeElement?.closest('.ProseMirror') ? true : null;", 'caret in the new scene');
  typeKeys(SECOND);
  await until(window, `return (document.querySelector('.ProseMirror')?.textContent ?? '').includes('revint') ? true : null;`, 'second text');
  scenes = [first?.[2], /\/n\/([0-9a-z]{26})/.exec(await window.run(path))?.[1]];

  // Closed at once: the close guard writes what is pending before the window goes.
  spawnSync('python3', [join(here, 'close_window.py'), windowId]);
  const code = await Promise.race([window.exited, new Promise((resolve) => setTimeout(() => resolve('open'), 10_000))]);
  check('the window closes', code === 0, String(code));

  ({ window } = await start(program));
  await drive(window, 'go', `/p/${projectId}/n/${scenes[0]}`);
  await drive(window, 'until', 'node');
  const again = await until(window, editorText, 'first text after restart');
  check('the first scene\'s text is there after a restart', again.includes(FIRST.slice(0, 20)), again);
  // The comment keeps its place: highlighted again, and found from its thread.
  await drive(window, 'go', `/p/${projectId}/n/${scenes[0]}/review`);
  await until(window, reviewShown, 'the review page after restart');
  const kept = await until(window, `const h = (() => { ${highlights} })(); return h.length > 0 ? h : null;`, 'the highlight after restart').catch((error) => String(error));
  check('a comment keeps its highlight across a restart', JSON.stringify(kept) === JSON.stringify([`om-hl:${WORD}`]), JSON.stringify(kept));
  await until(window, clickInThread('Quel port ?', fr('ui.commentThread.show')), 'the thread\'s « Voir dans le texte »');
  const shown = await until(window, `const h = (() => { ${highlights} })(); return h.some((c) => c.includes('om-hl--active')) ? h : null;`, 'the active highlight').catch((error) => String(error));
  check('« Voir dans le texte » finds the comment\'s word after a restart', JSON.stringify(shown) === JSON.stringify([`om-hl om-hl--active:${WORD}`]), JSON.stringify(shown));
  await drive(window, 'go', `/p/${projectId}/n/${scenes[0]}`);
  await drive(window, 'until', 'node');
  // The binder is drawn again after the review page: its rows once they are there.
  const titles = await until(window, `const t = (() => { ${binderTitles} })(); return t.length > 0 ? t : null;`, 'the binder\'s rows').catch(() => []);
  check('the new scene is in the binder', titles.filter((t) => t === fr('project.untitled.scene')).length === 1, JSON.stringify(titles));
  await drive(window, 'go', `/p/${projectId}/n/${scenes[1]}`);
  await drive(window, 'until', 'node');
  const secondText = await until(window, `const t = document.querySelector('.om-app-content .ProseMirror')?.textContent; return t && t.includes('revint') ? t : null;`, 'second text after restart');
  check('the new scene\'s text is there after a restart', secondText.includes(SECOND), secondText);

  // A binder too long to draw every row, wheeled far down: it stays there and draws the rows there.
  for (const fraction of [0.5, 0.9]) {
    const scrolled = await drive(window, 'longBinder', 400, fraction);
    check(
      `a long binder scrolled to ${fraction * 100}% keeps its place and draws the rows there`,
      scrolled.kept === scrolled.asked && scrolled.middle === scrolled.expected && scrolled.drawn < scrolled.rows,
      JSON.stringify(scrolled),
    );
  }

  // A Chromium device of the same account receives both.
  const outDir = await mkdtemp(join(tmpdir(), 'ombrail-window-editor-'));
  let site;
  let chromium;
  try {
    await build({ root: web, mode: 'production', logLevel: 'silent', build: { outDir } });
    const proxy = { target: origin, changeOrigin: false };
    site = await preview({ root: web, logLevel: 'silent', build: { outDir }, preview: { host: '127.0.0.1', port: 0, strictPort: false, proxy: { '/api': proxy, '/sanctum': proxy } } });
    const base = new URL(site.resolvedUrls.local[0]).origin;
    chromium = await launchChromium();
    const page = await (await chromium.newContext({ locale: 'fr-FR' })).newPage();
    await page.goto(`${base}/app/login`);
    await page.getByLabel(fr('auth.fields.email')).fill(EMAIL);
    await page.getByLabel(fr('auth.fields.password'), { exact: true }).fill(PASSWORD);
    await page.getByRole('button', { name: fr('auth.login.submit'), exact: true }).click();
    await page.getByRole('heading', { level: 1, name: fr('library.title') }).waitFor();
    await page.goto(`${base}/app/p/${projectId}/n/${scenes[1]}`);
    await page.locator('.om-app-content .ProseMirror').getByText(SECOND).waitFor({ timeout: 30_000 });
    await page.goto(`${base}/app/p/${projectId}/n/${scenes[0]}`);
    await page.locator('.om-app-content .ProseMirror').getByText(/Brest/).waitFor({ timeout: 30_000 });
    check('a Chromium device receives the text and the new scene', true);
  } catch (error) {
    check('a Chromium device receives the text and the new scene', false, String(error));
  } finally {
    await chromium?.close();
    await site?.close();
    await rm(outDir, { recursive: true, force: true });
  }
  await window.kill();
});
