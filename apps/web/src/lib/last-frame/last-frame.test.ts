// @vitest-environment happy-dom
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, expect, test } from 'vitest';
import { forgetLastUser, LAST_USER_KEY } from '../session';
import { dropLastFrameOnceDrawn, FRAME_KEY, keepFrame, LAST_FRAME_ID } from './index';

const SHOW = readFileSync(join(import.meta.dirname, 'show-last-frame.js'), 'utf8');

/** The page's first script, run as the desktop page runs it, marked with `build`. */
function runFirstScript(build: string) {
  const script = document.createElement('script');
  script.dataset['build'] = build;
  document.body.append(script);
  Object.defineProperty(document, 'currentScript', { value: script, configurable: true });
  try {
    new Function(SHOW)();
  } finally {
    Object.defineProperty(document, 'currentScript', { value: null, configurable: true });
  }
}

let root: HTMLElement;
beforeEach(() => {
  localStorage.clear();
  location.hash = '';
  document.body.innerHTML = '<div id="root"></div>';
  root = document.getElementById('root')!;
  localStorage.setItem(LAST_USER_KEY, '{}');
});
afterEach(() => document.getElementById(LAST_FRAME_ID)?.remove());

/** Keeps `html` as the frame of a page built as `build`. */
function keep(html: string, build = 'b1') {
  root.innerHTML = html;
  const mark = document.createElement('script');
  mark.dataset['build'] = build;
  document.head.append(mark);
  keepFrame(root);
  mark.remove();
  root.replaceChildren();
}

test('the kept frame is drawn before the page, as markup and style only', () => {
  keep(
    '<div class="om-app" id="shell" style="color: red"><nav class="om-rail"><a href="#/" onclick="alert(1)">Bibliothèque</a></nav>' +
      '<img src="x" onerror="alert(2)"><script>alert(3)</script><h1 id="title">Bibliothèque</h1></div>',
  );
  runFirstScript('b1');
  const frame = document.getElementById(LAST_FRAME_ID)!;
  expect(frame.inert).toBe(true);
  expect(frame.getAttribute('aria-hidden')).toBe('true');
  expect(frame.querySelector('.om-app .om-rail a')?.textContent).toBe('Bibliothèque');
  expect(frame.querySelector('.om-app')?.getAttribute('style')).toBe('color: red');
  // Nothing that runs or loads, no handler, no id the page's own would meet.
  expect(frame.querySelector('script')).toBeNull();
  expect(frame.querySelectorAll('[id], [onclick], [onerror]')).toHaveLength(0);
  expect(root.childElementCount).toBe(0);
});

test.each([
  ['another build kept it', () => keep('<p>cadre</p>', 'b0')],
  ['nobody was signed in', () => (keep('<p>cadre</p>'), localStorage.removeItem(LAST_USER_KEY))],
  ['the start opens another page', () => (keep('<p>cadre</p>'), (location.hash = '#/p/p1'))],
  ['the kept text is broken', () => localStorage.setItem(FRAME_KEY, '{"build":"b1","html":')],
  ['nothing was kept', () => undefined],
])('no frame is drawn when %s', (_case, arrange) => {
  arrange();
  runFirstScript('b1');
  expect(document.getElementById(LAST_FRAME_ID)).toBeNull();
});

test('the frame stays until the page has drawn in its root, and goes with the account', async () => {
  keep('<p>cadre</p>');
  runFirstScript('b1');
  dropLastFrameOnceDrawn(root);
  expect(document.getElementById(LAST_FRAME_ID)).not.toBeNull(); // nothing drawn yet
  root.innerHTML = '<div><span></span></div>';
  await new Promise((resolve) => setTimeout(resolve, 0));
  expect(document.getElementById(LAST_FRAME_ID)).not.toBeNull(); // an empty element is not a page
  root.querySelector('span')!.textContent = 'Bibliothèque';
  await new Promise((resolve) => setTimeout(resolve, 0));
  expect(document.getElementById(LAST_FRAME_ID)).toBeNull();

  expect(localStorage.getItem(FRAME_KEY)).not.toBeNull();
  forgetLastUser();
  expect(localStorage.getItem(FRAME_KEY)).toBeNull();
});
