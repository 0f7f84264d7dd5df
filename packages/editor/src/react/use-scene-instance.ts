import { CONTENT_FIELD, type CommentsDoc, type TextMode } from '@ombrail/core';
import { Editor } from '@tiptap/core';
import { useEffect, useRef, useState, type RefObject } from 'react';
import type { Awareness } from 'y-protocols/awareness';
import type * as Y from 'yjs';
import { ombrailExtensions } from '../extensions';
import { guardNesting } from '../extensions/nesting';
import type { RevisionAuthor } from '../extensions/options';
import { CaretRoom } from './caret-room';
import { caretsAtBuild } from './collab';
import type { MentionController, SlashController } from './menus';
import { RIGHTS } from './rights';
import type { SceneEntities } from './scene-types';
import type { ModeFlag } from './timing';
import { Typewriter, typewriterKey } from './typewriter';

/** What the extensions read at each transaction, refreshed after every render. */
export interface Live {
  mode: TextMode;
  entities: SceneEntities | undefined;
  comments: CommentsDoc | null | undefined;
  activeThreadId: string | null | undefined;
  onThreadSelect: ((threadId: string | null) => void) | undefined;
  tracking: boolean;
  author: RevisionAuthor;
  attributes: Record<string, string>;
  /** The collaborators' carets' awareness, and their accessible label. */
  awareness: Awareness | null;
  caretLabel: (name: string) => string;
}

/** A text this editor cannot build (or cannot show all of), for the document it was. */
export interface Trouble {
  doc: Y.Doc;
  kind: 'failed' | 'unknownContent';
}

export interface SceneInstanceOptions {
  doc: Y.Doc;
  language: string;
  typography: boolean;
  placeholder: string;
  live: RefObject<Live>;
  autoFocus: RefObject<boolean>;
  slash: SlashController;
  mention: MentionController;
  typewriterFlag: ModeFlag;
}

/**
 * The editor, built in an effect once per document, language, typography
 * setting and placeholder (never on a keystroke), into `host`; every other
 * value is read from `live` when the extensions need it.
 */
export function useSceneInstance({ doc, language, typography, placeholder, live, autoFocus, slash, mention, typewriterFlag }: SceneInstanceOptions) {
  const host = useRef<HTMLDivElement>(null);
  const editorRef = useRef<Editor | null>(null);
  const [editor, setEditor] = useState<Editor | null>(null);
  // A text this editor cannot build (or cannot show all of) gets a notice in
  // its place; the rest of the page stays usable.
  const [trouble, setTrouble] = useState<Trouble | null>(null);

  useEffect(() => {
    const values = live;
    const known = values.current.awareness;
    const carets = known ? caretsAtBuild(known, (name) => values.current.caretLabel(name)) : null;
    let unguard = () => {};
    let instance: Editor;
    try {
      unguard = guardNesting(doc, doc.getXmlFragment(CONTENT_FIELD));
      instance = buildEditor();
      carets?.builtOn(instance);
    } catch (error) {
      unguard();
      console.error('scene editor could not be built', error);
      setTrouble({ doc, kind: 'failed' });
      return;
    }
    editorRef.current = instance;
    setEditor(instance);
    return () => {
      unguard();
      editorRef.current = null;
      instance.destroy();
    };

    function buildEditor(): Editor {
      return new Editor({
        element: host.current!,
        editable: RIGHTS[values.current.mode].editable,
        autofocus: autoFocus.current ? 'end' : false,
        enableContentCheck: true,
        // The base rules are in editor.css, loaded once with the page: the
        // library's own style element is added with an editor and removed
        // with the last one, so each scene switch changed the page's style
        // sheets and the whole page was styled and laid out once more.
        injectCSS: false,
        // Nothing here listens to the editor's deletion events; their
        // extension would map every change's ranges a task after each key.
        enableCoreExtensions: { delete: false },
        // The binding keeps what this schema cannot show and the editor turns
        // read-only; nothing is lost and nothing is thrown.
        onContentError: () => setTrouble({ doc, kind: 'unknownContent' }),
        editorProps: { attributes: values.current.attributes },
        extensions: [
          ...ombrailExtensions({
            doc,
            language,
            typography,
            placeholder,
            slashMenu: slash.renderer,
            mentions: {
              render: mention.renderer,
              isEnabled: () => values.current.entities !== undefined,
              search: (query) => values.current.entities?.search(query) ?? [],
              open: (id) => values.current.entities?.open?.(id),
            },
            comments: {
              comments: () => values.current.comments,
              activeThreadId: () => values.current.activeThreadId,
              onSelect: (id) => values.current.onThreadSelect?.(id),
            },
            trackChanges: { isEnabled: () => values.current.tracking, author: () => values.current.author },
            locked: () => values.current.mode === 'comment',
          }),
          Typewriter.configure({ isEnabled: typewriterFlag.isEnabled }),
          CaretRoom,
          ...(carets ? [carets.extension] : []),
        ],
      });
    }
  }, [doc, language, typography, placeholder, slash, mention, typewriterFlag]);

  return { host, editor, editorRef, trouble };
}

/**
 * Brings the open editor up to the props that do not rebuild it: editability
 * and the text box's attributes (read from `live`; `attributeKey` says when
 * they changed), the caret marks of tracking, and typewriter mode.
 */
export function useSceneOptions(
  editor: Editor | null,
  live: RefObject<Live>,
  { attributeKey, editable, tracking, typewriter }: { attributeKey: string; editable: boolean; tracking: boolean; typewriter: boolean },
) {
  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    editor.setOptions({ editorProps: { attributes: live.current.attributes } });
    if (editor.isEditable !== editable) editor.setEditable(editable, false);
  }, [editor, attributeKey, editable]);

  // The caret marks follow a change of tracking at once.
  const trackedBefore = useRef(false);
  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    if (tracking || trackedBefore.current) editor.view.dispatch(editor.state.tr.setMeta('addToHistory', false));
    trackedBefore.current = tracking;
  }, [editor, tracking]);

  const typewriterBefore = useRef(typewriter);
  useEffect(() => {
    if (!editor || editor.isDestroyed || typewriterBefore.current === typewriter) return;
    typewriterBefore.current = typewriter;
    editor.view.dispatch(editor.state.tr.setMeta(typewriterKey, typewriter).setMeta('addToHistory', false));
  }, [editor, typewriter]);
}
