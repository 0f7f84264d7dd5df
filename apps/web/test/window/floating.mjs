// What floats over a screen, open in the real window at each size: the "/"
// and "@" lists and the footnote dialog of the editor, the toolbar's
// paragraph style menu, a library card's menu in the grid and in the list,
// and the notifications panel under the bell. Each must lie wholly inside the
// window, and what shows at its middle
// and near the middle of each edge must be its own: nothing draws over it and
// no box around it cuts it. One screenshot each in ARTIFACTS, named
// float-<what>-<width>x<height>.png.
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { check, drive, until } from './driver.mjs';
import { ARTIFACTS, SIZES, resize, windowId } from './frame.mjs';

const xdotool = (...args) => spawnSync('xdotool', args, { encoding: 'utf8' });

/** The page's answer for the element matching `selector`: null while it is not shown, or transparent until it has its place. */
const measure = (selector) => `
  const e = document.querySelector(${JSON.stringify(selector)});
  if (!e || e.getClientRects().length === 0 || getComputedStyle(e).opacity === '0') return null;
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const r = e.getBoundingClientRect();
  const x = (r.left + r.right) / 2;
  const y = (r.top + r.bottom) / 2;
  const points = [[x, y], [r.left + 3, y], [r.right - 3, y], [x, r.top + 3], [x, r.bottom - 3]];
  const covered = points.filter(([px, py]) => !e.contains(document.elementFromPoint(px, py))).map((p) => p.map(Math.round));
  return { box: [r.left, r.top, r.right, r.bottom].map(Math.round), vw: document.documentElement.clientWidth, vh: document.documentElement.clientHeight, covered };`;

/** Waits for `selector` to show, saves the screenshot, then checks it is whole in the window. */
async function checkWhole(window, id, name, selector, [width, height]) {
  await until(window, `return document.querySelector(${JSON.stringify(selector)}) ? true : null;`, name);
  const m = await until(window, measure(selector), name);
  spawnSync('import', ['-window', id, join(ARTIFACTS, `float-${name}-${width}x${height}.png`)]);
  const [left, top, right, bottom] = m.box;
  const at = `${name} ${width}×${height}`;
  check(`${at}: lies wholly inside the window`, left >= 0 && top >= 0 && right <= m.vw && bottom <= m.vh && right > left, JSON.stringify([m.box, m.vw, m.vh]));
  check(`${at}: nothing covers or cuts it`, m.covered.length === 0, JSON.stringify(m.covered));
}

/**
 * Puts the caret at the end of the lowest paragraph wholly in view, where a
 * list has the least room below; answers the paragraph's index and text.
 */
const CARET_LOW = `
  const s = document.querySelector('.om-editor-scroll');
  s.scrollTop = s.scrollHeight;
  const view = s.getBoundingClientRect();
  const bottom = Math.min(view.bottom, document.documentElement.clientHeight);
  const all = [...s.querySelectorAll('.ProseMirror p')];
  const p = all.filter((e) => { const r = e.getBoundingClientRect(); return r.top >= view.top && r.bottom <= bottom; }).pop();
  if (!p) return null;
  const walk = document.createTreeWalker(p, NodeFilter.SHOW_TEXT);
  let text = null;
  while (walk.nextNode()) text = walk.currentNode;
  if (!text) return null;
  document.querySelector('.om-app-content .ProseMirror').focus();
  getSelection().collapse(text, text.length);
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  return [all.indexOf(p), p.textContent];`;

/** Real keys, as the writer presses them, in the program's window. */
function keys(id, ...names) {
  xdotool('windowfocus', '--sync', id);
  xdotool('key', '--delay', '40', ...names);
}

/** Waits until nothing matches `selector`. */
const gone = (window, selector, what) => until(window, `return document.querySelector(${JSON.stringify(selector)}) ? null : true;`, `${what} closed`);

/**
 * Opens and checks each floating element at each window size, in the scene
 * at `scene` (whose text must hold at least 60 paragraphs) and on the library
 * holding the project `title`. Ends on the library, in its grid view.
 */
export async function checkFloating(window, { fr, scene, title }) {
  const id = windowId();
  const slash = `[role="listbox"][aria-label=${JSON.stringify(fr('ui.slashMenu.label'))}]`;
  const mention = '.om-se-pop .om-menu';
  const style = `[role="menu"][aria-label=${JSON.stringify(fr('ui.paragraphStyleMenu.label'))}]`;
  const footnote = '.om-modal[role="dialog"]';
  const card = `.om-pcard button[aria-label=${JSON.stringify(fr('library.actions.menu', { title }))}]`;
  const cardMenu = `[role="menu"][aria-label=${JSON.stringify(fr('library.actions.menu', { title }))}]`;
  // Brought into view first, as the writer scrolls to what they reach for.
  const click = (selector) =>
    window.run(`const e = document.querySelector(${JSON.stringify(selector)}); e.scrollIntoView({ block: 'nearest' }); e.click(); return true;`);

  for (const size of SIZES) {
    await resize(window, id, ...size);
    await drive(window, 'go', scene);
    await drive(window, 'until', 'node');
    await until(window, "return document.querySelectorAll('.om-app-content .ProseMirror p').length >= 60 ? true : null;", 'the scene');
    for (const [name, key, list] of [
      ['slash', 'slash', slash],
      ['mention', 'at', mention],
    ]) {
      const [index, text] = await until(window, CARET_LOW, 'the caret at the end of the lowest paragraph');
      keys(id, 'space', key);
      await checkWhole(window, id, name, list, size);
      keys(id, 'Escape');
      await gone(window, list, name);
      // The scene as it was, so the next size starts from the same text.
      keys(id, 'BackSpace', 'BackSpace');
      await until(window, `return document.querySelectorAll('.om-app-content .ProseMirror p')[${index}].textContent === ${JSON.stringify(text)} ? true : null;`, `the text as it was after the ${name} list`);
    }

    await click('.om-etoolbar .om-etool-select');
    await checkWhole(window, id, 'style', style, size);
    keys(id, 'Escape');
    await gone(window, style, 'the paragraph style menu');

    await click(`.om-etoolbar button[aria-label=${JSON.stringify(fr('ui.editorToolbar.footnote'))}]`);
    await checkWhole(window, id, 'footnote', footnote, size);
    keys(id, 'Escape');
    await gone(window, footnote, 'the footnote dialog');

    await drive(window, 'go', '/');
    await drive(window, 'until', 'home');
    for (const view of ['list', 'grid']) {
      await click(`button[aria-label=${JSON.stringify(fr(`library.view.${view}`))}]`);
      await until(window, `return document.querySelector('.om-pcard${view === 'list' ? '.om-pcard--row' : ':not(.om-pcard--row)'}') ? true : null;`, `the ${view} view`);
      await click(card);
      await checkWhole(window, id, `card-${view}`, cardMenu, size);
      keys(id, 'Escape');
      await gone(window, cardMenu, "the card's menu");
    }
    await click('button.om-bell[aria-expanded]');
    await checkWhole(window, id, 'bell', '.om-bell-panel', size);
    keys(id, 'Escape');
    await gone(window, '.om-bell-panel', 'the notifications panel');
  }
}
