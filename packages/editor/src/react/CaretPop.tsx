import { useFloating, type FloatingAnchor } from '@ombrail/ui';
import type { Editor } from '@tiptap/core';
import { useMemo, useRef, type ReactNode, type RefObject } from 'react';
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

const live = (editor: Editor | null): editor is Editor => editor !== null && !editor.isDestroyed;

/** The caret's line as a box without width; the editor's corner when the caret has no layout, the list opening at the corner itself. */
function caretBox(editor: Editor | null, rect: Rect | null) {
  const corner = live(editor) ? editor.view.dom.getBoundingClientRect() : null;
  const { top, bottom, left } = rect ?? { top: (corner?.top ?? 0) - MENU_GAP, bottom: (corner?.top ?? 0) - MENU_GAP, left: corner?.left ?? 0 };
  return { x: left, y: top, top, bottom, left, right: left, width: 0, height: bottom - top };
}

/**
 * A list or menu at the caret: under its line, or above it when the window
 * has no room below, and moved along to stay whole in the window; at the
 * editor's corner when the caret has no layout.
 */
export function CaretPop({ editor, rect, children }: { editor: Editor | null; rect: Rect | null; children: ReactNode }) {
  const at = useRef(rect);
  at.current = rect;
  // Read at each placement, so a new caret line moves the list without starting over.
  const anchor = useMemo<RefObject<FloatingAnchor>>(
    () => ({ current: { getBoundingClientRect: () => caretBox(editor, at.current), contextElement: live(editor) ? editor.view.dom : undefined } }),
    [editor],
  );
  const floating = useFloating<HTMLDivElement>(anchor, true, { gap: MENU_GAP });
  return (
    <div ref={floating.ref} className="om-se-pop om-floating" style={floating.style}>
      {children}
    </div>
  );
}
