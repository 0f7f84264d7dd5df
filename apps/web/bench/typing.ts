// One key typed into a page's editor and timed up to its frame drawn: how
// the benchmark pages (in Chromium) time typing.
import type { Editor } from '@tiptap/core';

const TYPED = 'Alors il dit : « oui ! » puis s’en alla. ';

/** The next frame drawn, and the tasks queued behind it run. */
export const painted = () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

/** The editor a `.ProseMirror` element carries, once mounted. */
export const editorOf = (element: Element | null) => (element as (HTMLElement & { editor?: Editor }) | null)?.editor;

/** Types key `k` of a French sentence at the caret as text input reaches the editor; answers when its frame is drawn. */
export async function key(view: Editor['view'], k: number): Promise<number> {
  const ch = TYPED[k % TYPED.length]!;
  const start = performance.now();
  const { from, to } = view.state.selection;
  const deflt = () => view.state.tr.insertText(ch, from, to);
  if (!view.someProp('handleTextInput', (f) => f(view, from, to, ch, deflt))) view.dispatch(deflt());
  await painted();
  return performance.now() - start;
}
