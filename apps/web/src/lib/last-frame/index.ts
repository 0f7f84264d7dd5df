// The library's frame as the page last drew it, its shelves included, kept on
// this device so that the next start shows it before the application's code
// has run (show-last-frame.js, the page's first script, draws it).
import { useEffect, useState } from 'react';
import { afterPaint, localStore } from '../browser';

export const FRAME_KEY = 'ombrail.frame';
/** The element show-last-frame.js draws the kept frame in. */
export const LAST_FRAME_ID = 'last-frame';

/**
 * The build the page comes from, as its first script is marked: a frame kept
 * by another build (other class names, other markup) is never drawn. Null
 * on a page without that script (the development server, tests).
 */
function buildMark(): string | null {
  return document.querySelector<HTMLScriptElement>('script[data-build]')?.dataset['build'] ?? null;
}

/**
 * Keeps what `root` shows now as the frame of the next start (written only
 * when it changed), as account `userId`'s: it is drawn only while that
 * account is the device's last. Elements matching `below` that lie wholly
 * below the window are left out: the picture shows one screenful, and a long
 * shelf would otherwise be kept and parsed whole.
 */
export function keepFrame(root: HTMLElement, userId: string, below?: string, storage: Storage | null = localStore()): void {
  const build = buildMark();
  if (build === null || storage === null) return;
  try {
    let shown = root;
    if (below !== undefined) {
      const hidden = [...root.querySelectorAll(below)].map((element) => element.getBoundingClientRect().top >= window.innerHeight);
      if (hidden.includes(true)) {
        shown = root.cloneNode(true) as HTMLElement;
        shown.querySelectorAll(below).forEach((element, i) => hidden[i] && element.remove());
      }
    }
    const text = JSON.stringify({ build, user: userId, html: shown.innerHTML });
    if (storage.getItem(FRAME_KEY) !== text) storage.setItem(FRAME_KEY, text);
  } catch {
    // A full or refusing storage: the next start draws its frame itself.
  }
}

/** Whether the last start's picture is shown: the writer's first screen is then already there. */
export function lastFrameShown(): boolean {
  return document.getElementById(LAST_FRAME_ID) !== null;
}

/** How long the last start's picture stands in for the frame drawn while the workspace opens: one opening slower than that draws its frame. */
const PICTURE_STANDS_MS = 1000;

/**
 * Whether a page's frame is to be drawn while the workspace opens: not while
 * the last start's picture is shown and is of the account opening (`ours`,
 * asked once), for a second at most. The picture is that frame's own,
 * already painted; drawing the frame again under it would only take the
 * page's one thread from the workspace's opening.
 */
export function useFrameDue(ours: () => boolean): boolean {
  const [due, setDue] = useState(() => !(lastFrameShown() && ours()));
  useEffect(() => {
    if (due) return undefined;
    const timer = setTimeout(() => setDue(true), PICTURE_STANDS_MS);
    return () => clearTimeout(timer);
  }, [due]);
  return due;
}

/** The longest a start waits for the picture's paint: a hidden page paints no frame. */
const PICTURE_PAINT_WAIT_MS = 100;

/**
 * Settles once the picture this start drew, if any, has been painted: the
 * start's work takes the page's one thread after the writer sees their
 * library, not before it. At once without a picture or once the page has painted.
 */
export function lastFramePainted(): Promise<void> {
  if (!lastFrameShown() || performance.getEntriesByName('first-contentful-paint').length > 0) return Promise.resolve();
  return new Promise((resolve) => {
    setTimeout(resolve, PICTURE_PAINT_WAIT_MS);
    afterPaint(resolve);
  });
}

/** Takes the kept frame's picture away at once (the start failed: its screen must be seen). */
export function dropLastFrame(): void {
  document.getElementById(LAST_FRAME_ID)?.remove();
}

/**
 * Takes the kept frame's picture away once the page shows its own first page
 * in `root`, in the same frame as that page's first paint: once `root` holds
 * text and nothing in it is still loading (the picture holds the writer's
 * shelves: an empty, loading shelf in their place would flicker).
 */
export function dropLastFrameOnceDrawn(root: HTMLElement): void {
  if (!document.getElementById(LAST_FRAME_ID)) return;
  const drawn = () => root.textContent.trim() !== '' && root.querySelector('[aria-busy="true"]') === null;
  if (drawn()) return dropLastFrame();
  const watch = new MutationObserver(() => {
    if (!drawn()) return;
    watch.disconnect();
    dropLastFrame();
  });
  watch.observe(root, { childList: true, subtree: true, characterData: true, attributes: true, attributeFilter: ['aria-busy'] });
}

/**
 * Forgets the kept frame: at sign-out (the account's name and notices are in
 * it), and before a backup replaces the store (it would show the library the
 * backup does not hold).
 */
export function forgetFrame(storage: Storage | null = localStore()): void {
  try {
    storage?.removeItem(FRAME_KEY);
  } catch {
    // Nothing kept then.
  }
}
