import { CONTENT_FIELD, type CommentsDoc, type PresenceColor, type TextMode, type ThreadKind } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Alert, FloatingLayer, FootnoteDialog, ParagraphStyleMenu, SlashMenu, cx, floatingPlace, slashOptionId, type EditorCommand } from '@ombrail/ui';
import { Editor } from '@tiptap/core';
import {
  useEffect,
  useId,
  useImperativeHandle,
  useLayoutEffect,
  useRef,
  useState,
  useSyncExternalStore,
  type CSSProperties,
  type ReactNode,
  type Ref,
} from 'react';
import type { Awareness } from 'y-protocols/awareness';
import type * as Y from 'yjs';
import { ombrailExtensions } from '../extensions';
import { guardNesting } from '../extensions/nesting';
import { addThreadOnSelection } from '../extensions/comments';
import { startMention } from '../extensions/entity-mention';
import type { RevisionAuthor } from '../extensions/options';
import type { ParagraphStyle } from '../extensions/paragraph-style';
import { collectChanges, textWithoutDeletions, type TrackedChange } from '../extensions/track-changes';
import { useCommentHighlights } from './annotations';
import { useCollabCarets, useScenePeers } from './collab';
import { UNAVAILABLE_COMMANDS, currentParagraphStyle, runDirect } from './commands';
import { BLOCK_SEPARATOR, useLocalEdits, useMentionsEmitter, useSceneCounts, useToolbarState, type SceneCounts } from './hooks';
import { MentionMenu, mentionOptionId } from './MentionMenu';
import { createMentionController, createSlashController, type MentionController, type Rect, type SlashController } from './menus';
import { CaretRoom } from './caret-room';
import { createModeFlag } from './timing';
import { Typewriter, typewriterKey } from './typewriter';

export const FONT_SIZE_MIN = 16;
export const FONT_SIZE_MAX = 24;
export const PAGE_WIDTH_MIN = 52;
export const PAGE_WIDTH_MAX = 88;
/** Menus open this far below the caret. */
export const MENU_GAP = 4;

/** An entity offered by the "@" and "[[" lists; `icon` is a name of the icon set. */
export interface EntitySuggestion {
  id: string;
  name: string;
  icon: string;
  templateName: string;
}

export interface SceneEntities {
  search: (query: string) => EntitySuggestion[] | Promise<EntitySuggestion[]>;
  open?: (entityId: string) => void;
}

export interface SceneEditorHandle {
  run(command: EditorCommand): void;
  focus(): void;
  text(): string;
  setParagraphStyle(style: ParagraphStyle): void;
  addThread(kind: ThreadKind, text: string, mentions?: readonly string[]): string | null;
  acceptChange(id: string): void;
  rejectChange(id: string): void;
  acceptAll(): void;
  rejectAll(): void;
  changes(): TrackedChange[];
  insertMention(): void;
  blockIndex(): number;
}

export interface SceneEditorProps {
  doc: Y.Doc;
  language: string;
  chapter?: string;
  scene?: string;
  label?: string;
  size?: 'sm' | 'md' | 'lg';
  fontFamily?: string;
  fontSize?: number;
  pageWidth?: number;
  typography?: boolean;
  spellcheck?: boolean;
  typewriter?: boolean;
  dimNeighbours?: boolean;
  readOnly?: boolean;
  autoFocus?: boolean;
  onCounts?: (counts: SceneCounts) => void;
  onActiveChange?: (commands: EditorCommand[]) => void;
  onParagraphStyleChange?: (style: ParagraphStyle) => void;
  entities?: SceneEntities;
  comments?: CommentsDoc | null;
  activeThreadId?: string | null;
  onThreadSelect?: (threadId: string | null) => void;
  trackChanges?: boolean;
  author?: RevisionAuthor;
  onMentions?: (ids: string[]) => void;
  awareness?: Awareness | null;
  user?: { id: string; name: string; color: PresenceColor };
  textMode?: TextMode;
  onLocalEdit?: () => void;
  ref?: Ref<SceneEditorHandle>;
}

interface Rights {
  /** Focusable and selectable. */
  editable: boolean;
  edit: boolean;
  comment: boolean;
  review: boolean;
}

const RIGHTS: Record<TextMode, Rights> = {
  direct: { editable: true, edit: true, comment: true, review: true },
  tracked: { editable: true, edit: true, comment: true, review: false },
  comment: { editable: true, edit: false, comment: true, review: false },
  read: { editable: false, edit: false, comment: false, review: false },
};

const ANONYMOUS: RevisionAuthor = { id: '', name: '' };

/** What the extensions read at each transaction, refreshed after every render. */
interface Live {
  mode: TextMode;
  entities: SceneEntities | undefined;
  comments: CommentsDoc | null | undefined;
  activeThreadId: string | null | undefined;
  onThreadSelect: ((threadId: string | null) => void) | undefined;
  tracking: boolean;
  author: RevisionAuthor;
  attributes: Record<string, string>;
}

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));

/** The custom properties of the writing preferences that are given. */
export function preferenceStyle(fontFamily?: string, fontSize?: number, pageWidth?: number): CSSProperties {
  const style: Record<string, string> = {};
  if (fontFamily) style['--om-se-font'] = `"${fontFamily.replace(/["\\]/g, '')}"`;
  if (fontSize) style['--om-se-size'] = `${clamp(fontSize, FONT_SIZE_MIN, FONT_SIZE_MAX)}px`;
  if (pageWidth) style['--om-se-measure'] = String(clamp(pageWidth, PAGE_WIDTH_MIN, PAGE_WIDTH_MAX));
  return style as CSSProperties;
}

/** The caret's line on the screen, or null when it has no layout. */
function caretRect(editor: Editor): Rect | null {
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
function CaretPop({ editor, rect, children }: { editor: Editor | null; rect: Rect | null; children: ReactNode }) {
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

/**
 * The text of one scene, note or entity, laid out as a manuscript page. The
 * editor is built once per document, language, typography setting and
 * placeholder; every other prop reaches the open editor, and nothing here
 * renders again on a keystroke.
 */
export function SceneEditor(props: SceneEditorProps) {
  const {
    doc,
    language,
    chapter,
    scene,
    label,
    size = 'md',
    fontFamily,
    fontSize,
    pageWidth,
    typography = true,
    spellcheck = true,
    typewriter = false,
    dimNeighbours = false,
    readOnly = false,
    autoFocus = false,
    entities,
    comments,
    activeThreadId,
    onThreadSelect,
    trackChanges = false,
    author,
    awareness = null,
    user,
    textMode = 'direct',
    ref,
  } = props;
  const t = useT();
  const mode: TextMode = readOnly ? 'read' : textMode;
  const rights = RIGHTS[mode];
  const tracking = mode === 'tracked' || trackChanges;
  const placeholder = t('editor.sceneEditor.placeholder');
  const hasScene = scene !== undefined && scene !== '';
  const attributes: Record<string, string> = {
    role: 'textbox',
    'aria-multiline': 'true',
    'aria-label': label ?? (hasScene ? t('editor.sceneEditor.label', { scene }) : t('editor.sceneEditor.labelUntitled')),
    'aria-readonly': String(!rights.edit),
    spellcheck: String(spellcheck && rights.edit),
    lang: language,
  };

  const liveValues: Live = {
    mode,
    entities,
    comments,
    activeThreadId,
    onThreadSelect,
    tracking,
    author: author ?? ANONYMOUS,
    attributes,
  };
  const live = useRef(liveValues);
  const autoFocusRef = useRef(autoFocus);
  // Created once; the prop reaches it after each render.
  const [typewriterFlag] = useState(() => createModeFlag(typewriter));
  useLayoutEffect(() => {
    live.current = liveValues;
    autoFocusRef.current = autoFocus;
    typewriterFlag.set(typewriter);
  });

  const host = useRef<HTMLDivElement>(null);
  const editorRef = useRef<Editor | null>(null);
  const [editor, setEditor] = useState<Editor | null>(null);
  const [footnote, setFootnote] = useState(false);
  const footnoteFromSlash = useRef(false);
  const [styleMenu, setStyleMenu] = useState<{ rect: Rect | null; value: ParagraphStyle } | null>(null);
  // The menus' stores live as long as the component.
  const [slash] = useState(() =>
    createSlashController(() => {
      footnoteFromSlash.current = true;
      setFootnote(true);
    }),
  );
  const [mention] = useState(createMentionController);

  // A text this editor cannot build (or cannot show all of) gets a notice in
  // its place; the rest of the page stays usable.
  const [trouble, setTrouble] = useState<{ doc: Y.Doc; kind: 'failed' | 'unknownContent' } | null>(null);

  useEffect(() => {
    const values = live;
    let unguard = () => {};
    let instance: Editor;
    try {
      unguard = guardNesting(doc, doc.getXmlFragment(CONTENT_FIELD));
      instance = buildEditor();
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
        autofocus: autoFocusRef.current ? 'end' : false,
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
        ],
      });
    }
  }, [doc, language, typography, placeholder, slash, mention, typewriterFlag]);

  // Editability and the text box's attributes, on the open editor; a text
  // holding content this schema cannot show stays read-only.
  const editable = rights.editable && trouble?.doc !== doc;
  const attributeKey = JSON.stringify(attributes);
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

  useSceneCounts(editor, props.onCounts);
  useToolbarState(editor, props.onActiveChange, props.onParagraphStyleChange);
  useMentionsEmitter(editor, props.onMentions);
  useLocalEdits(editor, props.onLocalEdit);
  useCommentHighlights(editor, comments, activeThreadId);
  useCollabCarets(editor, awareness, (name) => t('ui.presenceCursor.label', { name }));
  const announcement = useScenePeers(awareness, user?.id ?? '');

  const current = () => {
    const instance = editorRef.current;
    return instance && !instance.isDestroyed ? instance : null;
  };
  const can = (right: keyof Rights) => RIGHTS[live.current.mode][right];

  const handle: SceneEditorHandle = {
    run(command) {
      const instance = current();
      if (!instance || !can('edit') || command === 'comment' || UNAVAILABLE_COMMANDS.includes(command)) return;
      if (command === 'paragraphStyle') {
        setStyleMenu({ rect: caretRect(instance), value: currentParagraphStyle(instance) });
      } else if (command === 'footnote') {
        footnoteFromSlash.current = false;
        setFootnote(true);
      } else if (command === 'link') {
        handle.insertMention();
      } else {
        runDirect(instance, command);
      }
    },
    focus() {
      current()?.commands.focus();
    },
    text() {
      const instance = current();
      return instance ? textWithoutDeletions(instance, BLOCK_SEPARATOR) : '';
    },
    setParagraphStyle(style) {
      const instance = current();
      if (instance && can('edit')) instance.chain().focus().setParagraphStyle(style).run();
    },
    addThread(kind, text, mentions) {
      const instance = current();
      if (!instance || !can('comment')) return null;
      return addThreadOnSelection(instance.state, live.current.comments, { kind, text, author: live.current.author, mentions });
    },
    acceptChange(id) {
      if (can('review')) current()?.commands.resolveChanges(true, [id]);
    },
    rejectChange(id) {
      if (can('review')) current()?.commands.resolveChanges(false, [id]);
    },
    acceptAll() {
      if (can('review')) current()?.commands.resolveChanges(true);
    },
    rejectAll() {
      if (can('review')) current()?.commands.resolveChanges(false);
    },
    changes() {
      const instance = current();
      return instance ? collectChanges(instance.state.doc) : [];
    },
    insertMention() {
      const instance = current();
      if (instance && can('edit') && live.current.entities !== undefined) startMention(instance);
    },
    blockIndex() {
      const instance = current();
      return instance ? instance.state.selection.$from.index(0) : -1;
    },
  };
  const handleRef = useRef(handle);
  handleRef.current = handle;
  useImperativeHandle(ref, () => {
    // Stable methods that always call the latest render's.
    const stable = {} as SceneEditorHandle;
    for (const name of Object.keys(handle) as (keyof SceneEditorHandle)[]) {
      (stable as unknown as Record<string, unknown>)[name] = (...args: unknown[]) =>
        (handleRef.current[name] as (...a: unknown[]) => unknown)(...args);
    }
    return stable;
  }, []);

  const endFootnote = (text: string | null) => {
    setFootnote(false);
    const fromSlash = footnoteFromSlash.current;
    footnoteFromSlash.current = false;
    const instance = current();
    if (!instance) return;
    instance.commands.focus();
    if (fromSlash && slash.isOpen()) {
      slash.completeFootnote(text);
      return;
    }
    if (text !== null && text !== '' && can('edit')) instance.commands.insertFootnote(text);
  };

  const closeStyleMenu = (style: ParagraphStyle | null) => {
    setStyleMenu(null);
    if (style !== null) handle.setParagraphStyle(style);
    else current()?.commands.focus();
  };

  return (
    <article
      className={cx(
        'om-ms',
        `om-ms--${size}`,
        'om-se',
        typewriter && 'om-ms--typewriter',
        typewriter && !dimNeighbours && 'om-se--nodim',
        fontFamily && 'om-se--font',
        fontSize && 'om-se--size',
        pageWidth && 'om-se--width',
      )}
      style={preferenceStyle(fontFamily, fontSize, pageWidth)}
      aria-label={hasScene ? t('ui.manuscript.labelScene', { scene }) : t('ui.manuscript.label')}
    >
      {chapter !== undefined && chapter !== '' && <p className="om-ms-over">{chapter}</p>}
      {hasScene && <h1 className="om-ms-scene">{scene}</h1>}
      {trouble?.doc === doc && (
        <Alert tone={trouble.kind === 'failed' ? 'danger' : 'warning'}>{t(`editor.sceneEditor.${trouble.kind}`)}</Alert>
      )}
      <div ref={host} hidden={trouble?.doc === doc && trouble.kind === 'failed'} />
      {awareness && (
        <div className="om-sr" role="status" aria-live="polite">
          {announcement}
        </div>
      )}
      {/* Out of the text's scroller, which contains its own layout so that a key lays out the text alone. */}
      <FloatingLayer anchor={host}>
        <ScenePopovers editor={editor} slash={slash} mention={mention} />
        {styleMenu && (
          <CaretPop editor={editor} rect={styleMenu.rect}>
            <ParagraphStyleMenu value={styleMenu.value} autoFocus onSelect={closeStyleMenu} onClose={() => closeStyleMenu(null)} />
          </CaretPop>
        )}
        {footnote && <FootnoteDialog onSubmit={endFootnote} onClose={() => endFootnote(null)} />}
      </FloatingLayer>
    </article>
  );
}

/**
 * The "/" and entity lists: the only part that renders while typing, and
 * only while a list is open. The focus stays in the text, which points at
 * the active option.
 */
function ScenePopovers({ editor, slash, mention }: { editor: Editor | null; slash: SlashController; mention: MentionController }) {
  const slashState = useSyncExternalStore(slash.subscribe, slash.getState);
  const mentionState = useSyncExternalStore(mention.subscribe, mention.getState);
  const slashId = useId();
  const mentionId = useId();
  const showSlash = slashState.open && !slashState.hidden;

  useLayoutEffect(() => {
    if (!editor || editor.isDestroyed) return;
    const dom = editor.view.dom;
    let target: [string, string] | null = null;
    if (mentionState.open && mentionState.items.length > 0) target = [mentionId, mentionOptionId(mentionId, mentionState.active)];
    else if (showSlash && slashState.items.length > 0) target = [slashId, slashOptionId(slashId, slashState.active)];
    if (target) {
      dom.setAttribute('aria-controls', target[0]);
      dom.setAttribute('aria-activedescendant', target[1]);
    } else {
      dom.removeAttribute('aria-controls');
      dom.removeAttribute('aria-activedescendant');
    }
  }, [editor, mentionState, slashState, showSlash, slashId, mentionId]);

  return (
    <>
      {showSlash && (
        <CaretPop editor={editor} rect={slashState.rect}>
          <SlashMenu
            id={slashId}
            items={slashState.items.map((item) => item.id)}
            active={slashState.active}
            onSelect={slash.select}
            onActiveChange={slash.setActive}
          />
        </CaretPop>
      )}
      {mentionState.open && (
        <CaretPop editor={editor} rect={mentionState.rect}>
          <MentionMenu
            id={mentionId}
            items={mentionState.items}
            active={mentionState.active}
            loading={mentionState.loading}
            onSelect={mention.select}
            onActiveChange={mention.setActive}
          />
        </CaretPop>
      )}
    </>
  );
}
