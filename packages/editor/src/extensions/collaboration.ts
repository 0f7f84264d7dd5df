import { LOCAL_ORIGIN } from '@ombrail/core';
import { Collaboration } from '@tiptap/extension-collaboration';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import type { Node as PMNode, Schema } from '@tiptap/pm/model';
import { ySyncPluginKey } from '@tiptap/y-tiptap';
import * as Y from 'yjs';

/**
 * In a new text the Yjs binding writes the first paragraph together with the
 * first typed characters, so undoing them would empty the fragment; an empty
 * fragment that once held content does not fit the schema, and with the
 * content check the editor would turn read-only for good. So the empty first
 * block is written apart, outside the undo history, and the binding then puts
 * the writer's first change into it.
 *
 * It is written at that first change and not when the text opens: another
 * device may hold the text already (not yet received here) or open it empty at
 * the same time, and each block written on opening would come back as an
 * extra empty paragraph once the devices meet.
 */
function writeFirstBlock(fragment: Y.XmlFragment, schema: Schema): void {
  const first = schema.topNodeType.createAndFill()?.firstChild;
  const doc = fragment.doc;
  if (!first || !doc) return;
  const element = new Y.XmlElement(first.type.name);
  for (const [key, value] of Object.entries(first.attrs)) {
    if (value !== null) element.setAttribute(key, value as string);
  }
  doc.transact(() => fragment.insert(0, [element]), LOCAL_ORIGIN);
}

const isEmptyDocument = (doc: PMNode) => doc.eq(doc.type.createAndFill() ?? doc);

interface SyncState {
  binding?: { mux: (f: () => void) => void };
  snapshot?: unknown;
  prevSnapshot?: unknown;
}

/**
 * Placed before the binding's own plugin, so its view sees a local change to
 * a text whose fragment is still empty before the binding writes it.
 */
function firstBlockPlugin(fragment: Y.XmlFragment): Plugin {
  return new Plugin({
    key: new PluginKey('firstBlock'),
    view: () => ({
      update: (view, previous) => {
        const { doc } = view.state;
        if (fragment.length > 0 || doc === previous.doc || isEmptyDocument(doc)) return;
        const sync = ySyncPluginKey.getState(view.state) as SyncState | undefined;
        if (!sync?.binding || sync.snapshot != null || sync.prevSnapshot != null) return;
        // Held by the binding's lock: the editor keeps the change being written
        // instead of redrawing the lone empty block.
        sync.binding.mux(() => writeFirstBlock(fragment, view.state.schema));
      },
    }),
  });
}

type CollaborationOptions = { document?: Y.Doc | null; field?: string; fragment?: Y.XmlFragment | null };

function fragmentOf(options: CollaborationOptions): Y.XmlFragment | null {
  return options.fragment ?? options.document?.getXmlFragment(options.field) ?? null;
}

/** The Yjs binding of the fragment, with the first-block writer above. */
export const ManuscriptCollaboration = Collaboration.extend({
  addProseMirrorPlugins() {
    const fragment = fragmentOf(this.options);
    const own = this.parent?.() ?? [];
    return fragment ? [firstBlockPlugin(fragment), ...own] : own;
  },
});
