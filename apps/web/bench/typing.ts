// One key typed into a page's editor and timed up to its frame drawn: how
// the benchmark pages (in Chromium) time typing.
import type { Editor } from '@tiptap/core';

const TYPED = 'Alors il dit : « oui ! » puis s’en alla. ';

/** The next frame drawn, and the tasks queued behind it run. */
export const painted = () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

/** The editor a `.ProseMirror` element carries, once mounted. */
export const editorOf = (element: Element | null) => (element as (HTMLElement & { editor?: Editor }) | null)?.editor;

/** One key's times: its dispatch (the synchronous handling) and up to its frame drawn. */
export interface KeyTime {
  dispatch: number;
  frame: number;
}

/** Types key `k` of a French sentence at the caret as text input reaches the editor; answers when its frame is drawn. */
export async function timedKey(view: Editor['view'], k: number): Promise<KeyTime> {
  const ch = TYPED[k % TYPED.length]!;
  const start = performance.now();
  const { from, to } = view.state.selection;
  const deflt = () => view.state.tr.insertText(ch, from, to);
  if (!view.someProp('handleTextInput', (f) => f(view, from, to, ch, deflt))) view.dispatch(deflt());
  const dispatch = performance.now() - start;
  await painted();
  return { dispatch, frame: performance.now() - start };
}

/** `timedKey`'s time up to the frame drawn. */
export async function key(view: Editor['view'], k: number): Promise<number> {
  return (await timedKey(view, k)).frame;
}
