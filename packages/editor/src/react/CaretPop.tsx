import { floatingPlace } from '@ombrail/ui';
import type { Editor } from '@tiptap/core';
import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import type { Rect } from './menus';

/** Menus open this far below the caret. */
export const MENU_GAP = 4;

/** The caret's line on the screen, or null when it has no layout. */
export function caretRect(editor: Editor): Rect | null {
  try {
    const caret = editor.view.coordsAtPos(editor.state.selection.from);
    if (caret.top !== 0 || caret.bottom !== 0 || caret.left !== 0) return { top: caret.top, bottom: caret.bottom, left: caret.left };
  } catch {
    // No layout for this position.
  }
  return null;
}

/**
 * A list or menu at the caret: under its line, or above it when the window
 * has no room below, and moved along to stay whole in the window; at the
 * editor's corner when the caret has no layout. Measured again at each
 * drawing, since filtering a list changes its height.
 */
export function CaretPop({ editor, rect, children }: { editor: Editor | null; rect: Rect | null; children: ReactNode }) {
  const own = useRef<HTMLDivElement>(null);
  const corner = editor && !editor.isDestroyed ? editor.view.dom.getBoundingClientRect() : null;
  const anchor = rect ?? { top: corner?.top ?? 0, bottom: (corner?.top ?? 0) - MENU_GAP, left: corner?.left ?? 0 };
  const [place, setPlace] = useState<{ top: number; left: number }>({ top: anchor.bottom + MENU_GAP, left: anchor.left });
  useLayoutEffect(() => {
    // The list inside floats on its own: its box is the size to keep whole.
    const box = (own.current?.firstElementChild ?? own.current)?.getBoundingClientRect();
    if (!box) return;
    const next = floatingPlace({ ...anchor, right: anchor.left }, { width: box.width, height: box.height }, 'start', MENU_GAP);
    if (next.top !== place.top || next.left !== place.left) setPlace(next);
  });
  return (
    <div ref={own} className="om-se-pop" style={place}>
      {children}
    </div>
  );
}
