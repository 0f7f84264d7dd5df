import type { EditorView } from '@tiptap/pm/view';

const TYPED = 'Alors il dit : « oui ! » puis l\'homme s\'en alla... ';

/**
 * Types French prose at the caret one key at a time, the way the browser's
 * text input reaches the editor, and answers the time of each key after the
 * warm-up: the editor's input handling plus a caret position query, so layout
 * is counted. `afterKey` runs outside the timed part (a frame to await…).
 */
export async function timeKeystrokes(
  view: EditorView,
  warmUp: number,
  keys: number,
  afterKey?: (index: number) => Promise<void> | void,
): Promise<number[]> {
  const times: number[] = [];
  for (let k = 0; k < warmUp + keys; k++) {
    const ch = TYPED[k % TYPED.length]!;
    const start = performance.now();
    const { from, to } = view.state.selection;
    const deflt = () => view.state.tr.insertText(ch, from, to);
    if (!view.someProp('handleTextInput', (f) => f(view, from, to, ch, deflt))) view.dispatch(deflt());
    view.coordsAtPos(view.state.selection.head);
    const spent = performance.now() - start;
    if (k >= warmUp) times.push(spent);
    await afterKey?.(k);
  }
  return times;
}
