// npm run bench (apps/web), after scripts/build.sh: opening a scene in the
// real window, the way a writer does it, as bench/scene-open.mjs does in
// Chromium: a project of 20,000-word scenes written through the page (its
// store, its sync against the local account server and its search indexing
// running), a real click (through the X server) on a scene's binder row, up
// to the frame that shows that scene's text, editable. Cold: a scene not yet
// opened since the program started; warm: the scene left moments before.
// Beside it, in a second program of its own, alternated with each open: the
// same bare editor made on a document already holding the text, up to its
// first frame. Min / median / max of the runs, the goal beside, and "ROW"
// lines for scripts/bench-table.mjs. A benchmark, never a test.
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { againInWindowSession } from './window-session.mjs';

const here = new URL('.', import.meta.url).pathname;
const root = join(here, '../../..');
const program = join(root, 'build/desktop/ombrail_window_test');

const again = againInWindowSession(root);
if (again) process.exit(again.status ?? 1);

const { AT_REST, addSceneFromBinder, binderRowPoint, drive, freshEnv, launch, load, newProject, register, start, until, windowOfProcess } = await import('../test/window/driver.mjs');
const { AccountServer } = await load('apps/account-server/src/account-server.ts');
const fr = (await load('packages/i18n/src/index.ts')).createTranslator('fr').t;
const { markOf, paragraphsOf, reportSceneOpen } = await load('apps/web/bench/scene-open/shared.ts');

const RUNS = Math.max(5, Number(process.env.OMBRAIL_SCENE_OPEN_RUNS ?? 7) || 7);
const ORIGIN = process.env.OMBRAIL_ACCOUNT_ORIGIN ?? 'http://127.0.0.1:8787';
const port = Number(/^http:\/\/127\.0\.0\.1:(\d+)$/.exec(ORIGIN)?.[1]);
if (!port) {
  console.log(`scene open in the real window: built against ${ORIGIN}, not a local account server: not measured`);
  process.exit(0);
}

const TEXT = '.om-app-content .ProseMirror';

/** Writes the open scene's whole text through the page's editor, in one change, as a paste would. */
async function fill(window, index) {
  await until(window, `return document.querySelector('${TEXT}')?.editor?.isEditable === true ? true : null;`, 'the scene editable');
  await window.run(`
    const { editor } = document.querySelector('${TEXT}');
    const content = ${JSON.stringify(paragraphsOf(index))}.map((text) => ({ type: 'paragraph', content: [{ type: 'text', text }] }));
    editor.commands.insertContentAt({ from: 0, to: editor.state.doc.content.size }, content);
    return true;`);
}

/** The scene the route shows. */
const SCENE_ID = `const m = /\\/n\\/([0-9a-z]{26})/.exec(location.hash || location.pathname); return m ? m[1] : null;`;

/** A new scene from the binder's add menu, opened; its id. */
async function addScene(window, known) {
  await addSceneFromBinder(window, fr);
  return until(window, `const m = /\\/n\\/([0-9a-z]{26})/.exec(location.hash || location.pathname); return m && !${JSON.stringify(known)}.includes(m[1]) ? m[1] : null;`, 'the new scene');
}

const synced = (window) =>
  until(window, `return document.querySelector('.om-sync')?.textContent.startsWith(${JSON.stringify(fr('ui.sync.synced'))}) ? true : null;`, 'the project synchronised', 900_000);

const xdotool = (...args) => spawnSync('xdotool', args);

/**
 * A real click in the middle of the scene's binder row; from the pointer
 * going down in the page to the frame after it shows that scene's text, editable.
 */
async function clickOpen(window, id, mark) {
  await window.run(`
    window.__opened = new Promise((resolve) => {
      let down = 0;
      addEventListener('pointerdown', (event) => (down = event.timeStamp), { capture: true, once: true });
      const ready = () => {
        const text = document.querySelector('${TEXT}');
        return text?.getAttribute('contenteditable') === 'true' && text.firstElementChild?.textContent.startsWith(${JSON.stringify(mark)}) === true;
      };
      const observer = new MutationObserver(() => {
        if (!ready()) return;
        observer.disconnect();
        requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - down), 0));
      });
      observer.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['contenteditable'] });
    });
    return true;`);
  const point = await until(window, binderRowPoint(id), 'the scene in the binder');
  const target = windowOfProcess(window.pid);
  xdotool('windowraise', target);
  xdotool('windowfocus', '--sync', target);
  xdotool('mousemove', '--window', target, String(point.x), String(point.y), 'click', '1');
  const opened = await window.run('return await Promise.race([window.__opened, new Promise((resolve) => setTimeout(() => resolve(null), 30_000))]);');
  if (opened !== null) return opened;
  const seen = await window.run(`const at = document.elementFromPoint(${point.x}, ${point.y} - (window.outerHeight - window.innerHeight)); return [location.hash || location.pathname, at?.outerHTML.slice(0, 200) ?? null, document.querySelector('${TEXT}')?.firstElementChild?.textContent.slice(0, 20) ?? null];`);
  throw new Error(`the click at ${JSON.stringify(point)} opened no scene ${id}: ${JSON.stringify(seen)}`);
}

const server = await AccountServer.start({ port });
const bareEnv = freshEnv();
const windows = [];
try {
  // The project: a scene per cold open, and the scene the warm opens go back to.
  const { window: writer } = await start(program);
  windows.push(writer);
  await register(writer, fr, 'Ada Lovelace', 'scene-open@example.test', 'correct horse battery');
  await newProject(writer, fr, 'La Marée');
  const projectId = /\/p\/([0-9a-z]{26})/.exec(await writer.run('return location.hash || location.pathname;'))[1];
  const ids = [await until(writer, SCENE_ID, 'the first scene')];
  await fill(writer, 0);
  for (let index = 1; index <= RUNS + 1; index += 1) {
    ids.push(await addScene(writer, ids));
    await fill(writer, index);
  }
  // The page answers a leaving with a "not yet" while any text is still to be written to its store.
  await until(writer, `return window.dispatchEvent(new Event('beforeunload', { cancelable: true })) ? true : null;`, 'every text stored', 300_000);
  await synced(writer);
  // Once stored and synchronised, the program closes: a new start holds no text open but the one it shows.
  await writer.kill();
  windows.pop();

  const { window: page } = await start(program);
  windows.push(page);
  await drive(page, 'go', `/p/${projectId}/n/${ids[0]}`);
  await until(page, `return document.querySelector('${TEXT}')?.textContent.startsWith(${JSON.stringify(markOf(0))}) ? true : null;`, 'the first scene', 120_000);
  const bare = launch(program, 'ombrail://open/scene-open-bare', bareEnv.env);
  windows.push(bare);
  await bare.next(/WINDOW bare-scene true/, 120_000);
  // The text is handed over once, not in each call.
  await bare.run(`window.__text = ${JSON.stringify(paragraphsOf(0))}; return true;`);
  for (const window of [page, bare]) xdotool('windowsize', '--sync', windowOfProcess(window.pid), '1440', '900');

  const times = { cold: [], warm: [], baseCold: [], baseWarm: [] };
  // Run 0 warms the program up and is not counted.
  for (let run = 0; run <= RUNS; run += 1) {
    await until(page, AT_REST, 'the page at rest', 300_000);
    const baseCold = await bare.run('return await window.bare.open(window.__text);');
    const cold = await clickOpen(page, ids[run + 1], markOf(run + 1));
    // At once back to the scene left moments before, still held by the page.
    const warm = await clickOpen(page, ids[0], markOf(0));
    const baseWarm = await bare.run('return await window.bare.open(window.__text);');
    if (run === 0) continue;
    Object.entries({ cold, warm, baseCold, baseWarm }).forEach(([name, value]) => times[name].push(value));
    console.log(`  run ${run}: cold ${cold.toFixed(1)} ms (bare ${baseCold.toFixed(1)}), warm ${warm.toFixed(1)} ms (bare ${baseWarm.toFixed(1)})`);
  }

  reportSceneOpen('in the real window, with its store, sync and search', times, { cold: 'window-scene-open', warm: 'window-scene-open-warm' });
} finally {
  for (const window of windows) await window.kill();
  await server.close();
  bareEnv.remove();
}
