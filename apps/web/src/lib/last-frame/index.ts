// The library's frame as the page last drew it, kept on this device so that
// the next start shows it before the application's code has run
// (show-last-frame.js, the desktop page's first script, draws it).
import { localStore } from '../browser';

export const FRAME_KEY = 'ombrail.frame';
/** The element show-last-frame.js draws the kept frame in. */
export const LAST_FRAME_ID = 'last-frame';

/**
 * The build the page comes from, as its first script is marked: a frame kept
 * by another build (other class names, other markup) is never drawn. Null
 * outside the desktop page.
 */
function buildMark(): string | null {
  return document.querySelector<HTMLScriptElement>('script[data-build]')?.dataset['build'] ?? null;
}

/** Whether the page's first script drew a kept frame on this start: read as this module loads, before the picture is taken away. */
const shownAtStart = typeof document !== 'undefined' && document.getElementById(LAST_FRAME_ID) !== null;

/** True on a page that keeps frames (the desktop page) whose start drew none: there is one to keep. */
export function noFrameKeptThisStart(): boolean {
  return buildMark() !== null && !shownAtStart;
}

/** Keeps what `root` shows now as the frame of the next start (written only when it changed). */
export function keepFrame(root: HTMLElement, storage: Storage | null = localStore()): void {
  const build = buildMark();
  if (build === null || storage === null) return;
  try {
    const text = JSON.stringify({ build, html: root.innerHTML });
    if (storage.getItem(FRAME_KEY) !== text) storage.setItem(FRAME_KEY, text);
  } catch {
    // A full or refusing storage: the next start draws its frame itself.
  }
}

/** Takes the kept frame's picture away at once (the start failed: its screen must be seen). */
export function dropLastFrame(): void {
  document.getElementById(LAST_FRAME_ID)?.remove();
}

/**
 * Takes the kept frame's picture away once the page shows its own first page
 * in `root`: once `root` holds text, in the same frame as that page's first paint.
 */
export function dropLastFrameOnceDrawn(root: HTMLElement): void {
  if (!document.getElementById(LAST_FRAME_ID)) return;
  const drawn = () => root.textContent.trim() !== '';
  if (drawn()) return dropLastFrame();
  const watch = new MutationObserver(() => {
    if (!drawn()) return;
    watch.disconnect();
    dropLastFrame();
  });
  watch.observe(root, { childList: true, subtree: true, characterData: true });
}

/** Forgets the kept frame (the account's name and notices are in it): at sign-out. */
export function forgetFrame(storage: Storage | null = localStore()): void {
  try {
    storage?.removeItem(FRAME_KEY);
  } catch {
    // Nothing kept then.
  }
}
