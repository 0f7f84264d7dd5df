import { LOCAL_ORIGIN } from '@ombrail/core';
import type { Editor } from '@tiptap/core';
import { Collaboration } from '@tiptap/extension-collaboration';
import * as Y from 'yjs';

/**
 * In a new text the Yjs binding writes the first paragraph together with the
 * first typed characters, so undoing them would empty the fragment; an empty
 * fragment that once held content does not fit the schema, and with the
 * content check the editor would turn read-only for good. So an editable
 * editor over an empty fragment writes the empty first block itself, outside
 * the undo history. A read-only editor writes nothing.
 */
function ensureFirstBlock(editor: Editor, fragment: Y.XmlFragment | null): void {
  const doc = fragment?.doc;
  if (!fragment || !doc || !editor.isEditable || fragment.length > 0) return;
  const first = editor.schema.topNodeType.createAndFill()?.firstChild;
  if (!first) return;
  const element = new Y.XmlElement(first.type.name);
  for (const [key, value] of Object.entries(first.attrs)) {
    if (value !== null) element.setAttribute(key, value as string);
  }
  doc.transact(() => fragment.insert(0, [element]), LOCAL_ORIGIN);
}

type CollaborationOptions = { document?: Y.Doc | null; field?: string; fragment?: Y.XmlFragment | null };

function fragmentOf(options: CollaborationOptions): Y.XmlFragment | null {
  return options.fragment ?? options.document?.getXmlFragment(options.field) ?? null;
}

/** The Yjs binding of the fragment, with the first-block guard above. */
export const ManuscriptCollaboration = Collaboration.extend({
  onCreate(event) {
    this.parent?.call(this, event);
    ensureFirstBlock(this.editor, fragmentOf(this.options));
  },
  // Also when an editor opened read-only becomes editable (an update is emitted then).
  onUpdate(event) {
    this.parent?.call(this, event);
    ensureFirstBlock(this.editor, fragmentOf(this.options));
  },
});
