// The keyboard inside a modal dialog: the focus moves into it when it
// opens, Tab and Shift+Tab go round its own controls only, and the focus
// goes back to the control that opened it once it closes. A keyboard user
// never walks the page hidden behind the dialog.
import { useEffect, useLayoutEffect, useRef, type RefObject } from 'react';

const CANDIDATES = 'a[href], area[href], button, input, select, textarea, iframe, summary, [tabindex], [contenteditable="true"]';

/** The controls of `root` that Tab reaches, in document order: enabled, shown, not taken out of the tab order. */
export function tabStops(root: Element): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(CANDIDATES)].filter(
    (element) =>
      element.tabIndex >= 0 &&
      !(element as HTMLButtonElement).disabled &&
      !(element instanceof HTMLInputElement && element.type === 'hidden') &&
      element.closest('[inert], [aria-hidden="true"]') === null &&
      element.getClientRects().length > 0,
  );
}

/** The dialogs holding the keyboard, the last opened in front: only it acts on Tab. */
const held: HTMLElement[] = [];

/**
 * Holds the keyboard in `dialog` while `active`. The opener is read while
 * the dialog renders, before any field inside it takes the focus.
 */
export function useModalFocus(active: boolean, dialog: RefObject<HTMLElement | null>): void {
  const opener = useRef<Element | null>(null);
  const wasActive = useRef(false);
  if (active && !wasActive.current) opener.current = document.activeElement;
  wasActive.current = active;

  // Into the dialog: a field of its own that took the focus keeps it; else its first control past the close button, else the dialog itself.
  useLayoutEffect(() => {
    const box = dialog.current;
    if (!active || box === null) return;
    if (box.contains(document.activeElement)) return;
    const stops = tabStops(box);
    const first = stops.find((stop) => !stop.classList.contains('om-modal-close')) ?? stops[0];
    (first ?? box).focus({ preventScroll: true });
  }, [active, dialog]);

  useEffect(() => {
    const box = dialog.current;
    if (!active || box === null) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Tab' || event.defaultPrevented || held.at(-1) !== box) return;
      const stops = tabStops(box);
      event.preventDefault();
      if (stops.length === 0) {
        box.focus({ preventScroll: true });
        return;
      }
      const at = stops.indexOf(document.activeElement as HTMLElement);
      const next = at < 0 ? (event.shiftKey ? stops.length - 1 : 0) : (at + (event.shiftKey ? -1 : 1) + stops.length) % stops.length;
      stops[next]!.focus();
    };
    held.push(box);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      held.splice(held.indexOf(box), 1);
      // Back to the opener when it is still in the page and nothing else took the focus meanwhile.
      const back = opener.current;
      opener.current = null;
      const focus = document.activeElement;
      const lost = focus === null || focus === document.body || box.contains(focus) || !focus.isConnected;
      if (back instanceof HTMLElement && back.isConnected && lost) back.focus({ preventScroll: true });
    };
  }, [active, dialog]);
}
