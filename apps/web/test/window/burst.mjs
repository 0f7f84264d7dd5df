// A burst of typing at 50 characters a second in the real window (run by
// burst.sh), on the editor page and in focus mode: every key arrives, and
// how far the screen is behind once the burst ends is printed as
// "FIGURE <page>_behind_ms <ms>" (a measure, not a check: it depends on the
// machine's load). Prints "PASS <check>" or "FAIL <check> ..." lines.
//   node burst.mjs <window test program> <account origin>
import { spawnSync } from 'node:child_process';
import { check, drive, journey, journeyArgs, load, newProject, register, start } from './driver.mjs';
import { windowId } from './frame.mjs';

const { program, port } = journeyArgs();
const fr = (await load('packages/i18n/src/index.ts')).createTranslator('fr').t;
// Letters and spaces only: the French typography leaves them as typed.
const BURST = 'la mer montait lentement sur les quais de pierre et le vent du large chassait la neige vers les toits gris de la ville basse';

/** Runs `body` in the page until it answers something other than null (20 s at most). */
async function until(window, body, what) {
  for (let waited = 0; waited < 20_000; waited += 50) {
    const value = await window.run(body);
    if (value !== null) return value;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`no ${what}`);
}

// Puts the caret at the end of the text and notes the moment the whole burst is in it.
const READY = `
  const text = document.querySelector('.ProseMirror');
  if (!text) return null;
  text.focus();
  const range = document.createRange();
  range.selectNodeContents(text);
  range.collapse(false);
  getSelection().removeAllRanges();
  getSelection().addRange(range);
  if (!text.classList.contains('ProseMirror-focused') && document.activeElement !== text) return null;
  window.__arrived = 0;
  const observer = new MutationObserver(() => {
    if (!text.textContent.includes(${JSON.stringify(BURST)})) return;
    window.__arrived = performance.timeOrigin + performance.now();
    observer.disconnect();
  });
  observer.observe(text, { childList: true, subtree: true, characterData: true });
  return true;`;

await journey(port, async () => {
  const { window } = await start(program);
  await register(window, fr, 'Ada Lovelace', 'burst@example.test', 'correct horse battery');
  await newProject(window, fr, 'La Marée');
  const [, href] = await drive(window, 'route');
  const scene = /\/p\/[0-9a-z]{26}\/n\/[0-9a-z]{26}/.exec(href)?.[0];
  const id = windowId();
  for (const [name, to, route] of [['editor', scene, 'node'], ['focus', `${scene}/focus`, 'focus']]) {
    await drive(window, 'go', to);
    await drive(window, 'until', route);
    await until(window, READY, `the text of ${name}`);
    spawnSync('xdotool', ['windowfocus', '--sync', id]);
    spawnSync('xdotool', ['type', '--delay', '20', BURST]);
    const ended = Date.now();
    const text = await until(
      window,
      `const t = document.querySelector('.ProseMirror').textContent; return t.includes(${JSON.stringify(BURST)}) ? t : null;`,
      `the burst on ${name}`,
    ).catch(async () => window.run("return document.querySelector('.ProseMirror').textContent;"));
    check(`${name}: no key lost in a burst at 50 characters a second`, text.includes(BURST), JSON.stringify(text.slice(-BURST.length - 20)));
    // Painted with the mutation's frame at the latest: the next frame after it.
    const arrived = await window.run('return window.__arrived;');
    console.log(`FIGURE ${name}_behind_ms ${Math.max(0, arrived - ended).toFixed(0)}`);
  }
  await window.kill();
});
