// The scene-open benchmark's bare baseline: a starter kit + collaboration
// editor made on a replicated document already holding the text, timed up to
// its first frame drawn, in the same browser as the program's page.
import '@ombrail/tokens/tokens.css';
import '@ombrail/ui/ombrail.css';
import { CONTENT_FIELD, contentOf, nodeFromJson } from '@ombrail/core';
import { Editor } from '@tiptap/core';
import { Collaboration } from '@tiptap/extension-collaboration';
import { StarterKit } from '@tiptap/starter-kit';
import * as Y from 'yjs';

declare global {
  interface Window {
    bare: { open(paragraphs: string[]): Promise<number> };
  }
}

/** The next frame drawn, and the tasks queued behind it run. */
const painted = () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

let editor: Editor | null = null;

/** Makes the editor on the text in `#bare`, in place of the last one; the time to its first frame. */
export async function openBare(paragraphs: string[]): Promise<number> {
  editor?.destroy();
  editor = null;
  const host = document.getElementById('bare')!;
  host.replaceChildren();
  const doc = new Y.Doc();
  contentOf(doc).insert(0, paragraphs.map((text) => nodeFromJson({ type: 'paragraph', content: [{ type: 'text', text }] })));
  await painted();
  const start = performance.now();
  editor = new Editor({ element: host, extensions: [StarterKit.configure({ undoRedo: false }), Collaboration.configure({ document: doc, field: CONTENT_FIELD })] });
  await painted();
  return performance.now() - start;
}

// The page's entry in Chromium; the window's page installs it itself.
window.bare = { open: openBare };
