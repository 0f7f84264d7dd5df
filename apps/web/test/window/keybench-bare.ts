// The typing benchmark's yardstick in the real window: the editor library
// and its collaboration binding alone (Tiptap starter kit + Yjs), on a
// document of its own, with nothing of the application around it. The
// benchmark fills it through the editor, as it fills the scene, and types
// into it with real keys.
import { CONTENT_FIELD } from '@ombrail/core';
import { Editor } from '@tiptap/core';
import { Collaboration } from '@tiptap/extension-collaboration';
import { StarterKit } from '@tiptap/starter-kit';
import * as Y from 'yjs';

/** Replaces the page with the bare editor; it stays open for the benchmark's keys. */
export function runBareEditor(): void {
  const host = document.createElement('article');
  host.className = 'om-ms om-ms--lg';
  host.style.cssText = 'height: 100vh; overflow-y: auto; padding: 16px';
  document.body.replaceChildren(host);
  new Editor({
    element: host,
    extensions: [StarterKit.configure({ undoRedo: false }), Collaboration.configure({ document: new Y.Doc(), field: CONTENT_FIELD })],
  });
  console.log('WINDOW bare-editor true');
}
