// @vitest-environment happy-dom
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { forgetLastUser, LAST_USER_KEY } from '../session';
import { dropLastFrameOnceDrawn, FRAME_KEY, keepFrame, LAST_FRAME_ID, lastFramePainted, useFrameDue } from './index';

const SHOW = readFileSync(join(import.meta.dirname, 'show-last-frame.js'), 'utf8');

/** The page's first script, run as the page runs it, marked with `build` (and the web page's `home`). */
function runFirstScript(build: string, home?: string) {
  const script = document.createElement('script');
  script.dataset['build'] = build;
  if (home !== undefined) script.dataset['home'] = home;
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
  history.replaceState(null, '', '/');
  document.body.innerHTML = '<div id="root"></div>';
  root = document.getElementById('root')!;
  localStorage.setItem(LAST_USER_KEY, JSON.stringify({ user: { id: 'u1' } }));
});
afterEach(() => document.getElementById(LAST_FRAME_ID)?.remove());

/** Keeps `html` as account `user`'s frame of a page built as `build`. */
function keep(html: string, build = 'b1', user = 'u1') {
  root.innerHTML = html;
  const mark = document.createElement('script');
  mark.dataset['build'] = build;
  document.head.append(mark);
  keepFrame(root, user);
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
  ["another account's was kept", () => keep('<p>cadre</p>', 'b1', 'u0')],
  ['the start opens another page', () => (keep('<p>cadre</p>'), (location.hash = '#/p/p1'))],
  ['the web page opens another page', () => (keep('<p>cadre</p>'), history.replaceState(null, '', '/app/p/p1'))],
  ['the web page opens the library with a notice to show', () => (keep('<p>cadre</p>'), history.replaceState(null, '', '/app/?email_verified=1'))],
  ['the kept text is broken', () => localStorage.setItem(FRAME_KEY, '{"build":"b1","html":')],
  ['nothing was kept', () => undefined],
])('no frame is drawn when %s', (_case, arrange) => {
  arrange();
  runFirstScript('b1', location.pathname.startsWith('/app') ? '/app/' : undefined);
  expect(document.getElementById(LAST_FRAME_ID)).toBeNull();
});

test.each(['/app/', '/app'])('the web page draws the kept frame at its home address %s', (path) => {
  keep('<p>cadre</p>');
  history.replaceState(null, '', path);
  runFirstScript('b1', '/app/');
  expect(document.getElementById(LAST_FRAME_ID)?.textContent).toBe('cadre');
});

test('of a long shelf, only the cards in the window are kept; the page itself keeps them all', () => {
  root.innerHTML = `<h1>Bibliothèque</h1>${['Le Phare', 'Les Ombres', 'La Digue'].map((title) => `<article class="card">${title}</article>`).join('')}`;
  const cards = root.querySelectorAll('.card');
  vi.spyOn(cards[1]!, 'getBoundingClientRect').mockReturnValue({ top: window.innerHeight - 1 } as DOMRect);
  vi.spyOn(cards[2]!, 'getBoundingClientRect').mockReturnValue({ top: window.innerHeight } as DOMRect);
  const mark = document.createElement('script');
  mark.dataset['build'] = 'b1';
  document.head.append(mark);
  keepFrame(root, 'u1', '.card');
  mark.remove();
  const { html } = JSON.parse(localStorage.getItem(FRAME_KEY)!) as { html: string };
  expect(html).toBe('<h1>Bibliothèque</h1><article class="card">Le Phare</article><article class="card">Les Ombres</article>');
  expect(root.querySelectorAll('.card')).toHaveLength(3);
});

test('the frame stays until the page has drawn in its root with nothing still loading, and goes with the account', async () => {
  keep('<p>cadre</p>');
  runFirstScript('b1');
  dropLastFrameOnceDrawn(root);
  const shown = async () => (await new Promise((resolve) => setTimeout(resolve, 0)), document.getElementById(LAST_FRAME_ID) !== null);
  expect(await shown()).toBe(true); // nothing drawn yet
  root.innerHTML = '<div><span></span><div class="shelf" aria-busy="true"></div></div>';
  expect(await shown()).toBe(true); // an empty element is not a page
  root.querySelector('span')!.textContent = 'Bibliothèque';
  expect(await shown()).toBe(true); // its shelf is still loading: the picture holds the writer's
  root.querySelector('.shelf')!.setAttribute('aria-busy', 'false');
  expect(await shown()).toBe(false);

  expect(localStorage.getItem(FRAME_KEY)).not.toBeNull();
  forgetLastUser();
  expect(localStorage.getItem(FRAME_KEY)).toBeNull();
});

test('a start waits for its picture to be painted, and no longer than a moment on a page that paints nothing', async () => {
  let started = false;
  await lastFramePainted().then(() => (started = true));
  expect(started).toBe(true); // no picture: at once

  keep('<p>cadre</p>');
  runFirstScript('b1');
  vi.useFakeTimers();
  const frames = vi.spyOn(window, 'requestAnimationFrame').mockImplementation(() => 0);
  try {
    started = false;
    void lastFramePainted().then(() => (started = true));
    await vi.advanceTimersByTimeAsync(50);
    expect(started).toBe(false);
    await vi.advanceTimersByTimeAsync(50);
    expect(started).toBe(true);
  } finally {
    frames.mockRestore();
    vi.useRealTimers();
  }
});

test("under the account's picture no frame is drawn while the workspace opens, for a second at most; without it, at once", async () => {
  expect(renderHook(() => useFrameDue(() => true)).result.current).toBe(true);
  cleanup();

  keep('<p>cadre</p>');
  runFirstScript('b1');
  expect(renderHook(() => useFrameDue(() => false)).result.current).toBe(true);
  cleanup();
  vi.useFakeTimers();
  try {
    const { result } = renderHook(() => useFrameDue(() => true));
    expect(result.current).toBe(false);
    await act(() => vi.advanceTimersByTimeAsync(999));
    expect(result.current).toBe(false);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(result.current).toBe(true);
  } finally {
    cleanup();
    vi.useRealTimers();
  }
});
