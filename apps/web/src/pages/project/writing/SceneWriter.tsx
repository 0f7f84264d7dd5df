// The writing area of one text: the toolbar and the scene editor bound to the
// text's replicated document. The screens render it keyed by the text, and
// every callback they give it is stable: the counts they receive must never
// redraw it.
import '@ombrail/editor/editor.css';
import { textDocName, type CommentsDoc, type PresenceSession, type TextMode } from '@ombrail/core';
import {
  SceneEditor,
  type ParagraphStyle,
  type SceneCounts,
  type SceneEditorHandle,
  type SceneEntities,
} from '@ombrail/editor';
import { useT } from '@ombrail/i18n/react';
import { Button, EditorToolbar, Skeleton, type EditorCommand } from '@ombrail/ui';
import { memo, useEffect, useMemo, useRef, useState, useSyncExternalStore, type CSSProperties, type RefObject } from 'react';
import type { WritingPreferences } from '../../../lib/local';
import { useTextInMode, type CaretUser } from './useCollabText';

export interface SceneWriterProps {
  projectId: string;
  docId: string;
  /** The project's text language. */
  language: string;
  chapter?: string;
  title: string;
  prefs: WritingPreferences;
  autoFocus?: boolean;
  readOnly?: boolean;
  onCounts: (counts: SceneCounts) => void;
  /** Lets the screen drive the editor; the writer keeps its own otherwise. */
  editorRef?: RefObject<SceneEditorHandle | null>;
  entities?: SceneEntities;
  comments?: CommentsDoc | null;
  activeThreadId?: string | null;
  onThreadSelect?: (threadId: string | null) => void;
  trackChanges?: boolean;
  /** Given: the full toolbar shows the revisions toggle. */
  onTrackChangesChange?: (on: boolean) => void;
  author?: { id: string; name: string };
  onMentions?: (ids: string[]) => void;
  onComment?: () => void;
  /** Null while the role is not known: the text is built once it is, in its mode. */
  textMode?: TextMode | null;
  presence?: PresenceSession | null;
  caretUser?: CaretUser;
  onLocalEdit?: () => void;
}

interface ToolbarState {
  active: EditorCommand[];
  style: ParagraphStyle;
}

/**
 * What the editor reports for the toolbar, kept apart from the writer's own
 * state so that a change of bold or style redraws the toolbars alone.
 */
function toolbarStore() {
  let state: ToolbarState = { active: [], style: 'normal' };
  const listeners = new Set<() => void>();
  const set = (next: ToolbarState) => {
    state = next;
    for (const listener of [...listeners]) listener();
  };
  return {
    get: () => state,
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    setActive: (active: EditorCommand[]) => set({ ...state, active }),
    setStyle: (style: ParagraphStyle) => set({ ...state, style }),
  };
}

type ToolbarStore = ReturnType<typeof toolbarStore>;

interface ToolbarActions {
  onCommand: (command: EditorCommand) => void;
  onParagraphStyle: (style: ParagraphStyle) => void;
  disabled: EditorCommand[];
}

function WriterToolbar({
  store,
  actions,
  compact,
  revisions,
}: {
  store: ToolbarStore;
  actions: ToolbarActions;
  compact: boolean;
  revisions?: { on: boolean; onChange: (on: boolean) => void } | undefined;
}) {
  const { active, style } = useSyncExternalStore(store.subscribe, store.get);
  return (
    <EditorToolbar
      compact={compact}
      active={active}
      paragraphStyle={style}
      onCommand={actions.onCommand}
      onParagraphStyle={actions.onParagraphStyle}
      disabled={actions.disabled}
      showRevisions={revisions !== undefined}
      revisions={revisions?.on ?? false}
      onRevisionsChange={revisions?.onChange}
    />
  );
}

const SKELETON_BOX: CSSProperties = { maxWidth: 560, margin: '48px auto', padding: '0 16px' };

/** Three grey lines while the text loads; `box` places them on the screen's page. */
export function TextSkeleton({ line = 16, box = SKELETON_BOX }: { line?: number; box?: CSSProperties }) {
  const t = useT();
  return (
    <div aria-busy="true" style={{ ...box, display: 'grid', gap: 12 }}>
      <Skeleton height={line} />
      <Skeleton height={line} />
      <Skeleton height={line} width="60%" />
      <span className="om-sr" role="status">
        {t('project.editor.loading')}
      </span>
    </div>
  );
}

/** The writer's page settings, as the scene editor takes them. */
export function pageLook(prefs: WritingPreferences) {
  const { fontFamily, fontSize, pageWidth, typography, spellcheck } = prefs;
  return { fontFamily, fontSize, pageWidth, typography, spellcheck };
}

function SceneWriterView(props: SceneWriterProps) {
  const {
    projectId,
    docId,
    language,
    chapter,
    title,
    prefs,
    autoFocus = false,
    readOnly = false,
    onCounts,
    entities,
    comments,
    activeThreadId,
    onThreadSelect,
    trackChanges = false,
    onTrackChangesChange,
    author,
    onMentions,
    onComment,
    textMode = 'direct',
    presence,
    caretUser,
    onLocalEdit,
  } = props;
  const t = useT();
  const doc = useTextInMode(projectId, docId, readOnly ? 'read' : textMode);
  const mode: TextMode = readOnly ? 'read' : (textMode ?? 'read');
  const ownRef = useRef<SceneEditorHandle | null>(null);
  const handle = props.editorRef ?? ownRef;
  const [store] = useState(toolbarStore);

  const awareness = useMemo(
    () => (presence && doc ? presence.awarenessFor(textDocName(docId), doc) : null),
    [presence, doc, docId],
  );
  // The session rebuilds the local state when this text becomes the active
  // one: the caret's identity is put back each time it differs.
  useEffect(() => {
    if (!awareness || !caretUser) return undefined;
    const apply = () => {
      const user = (awareness.getLocalState() as { user?: Partial<CaretUser> } | null)?.user;
      if (awareness.getLocalState() === null) return;
      if (user?.id !== caretUser.id || user.name !== caretUser.name || user.color !== caretUser.color) {
        awareness.setLocalStateField('user', caretUser);
      }
    };
    apply();
    awareness.on('change', apply);
    return () => awareness.off('change', apply);
  }, [awareness, caretUser]);

  const latest = useRef({ onComment, entities });
  latest.current = { onComment, entities };
  const hasComment = onComment !== undefined;
  const hasEntities = entities !== undefined;
  const actions = useMemo<ToolbarActions>(
    () => ({
      onCommand: (command) => {
        if (command === 'comment') latest.current.onComment?.();
        else if (command === 'link') handle.current?.insertMention();
        else handle.current?.run(command);
      },
      onParagraphStyle: (style) => handle.current?.setParagraphStyle(style),
      disabled: [...(hasComment ? [] : ['comment' as const]), ...(hasEntities ? [] : ['link' as const])],
    }),
    [handle, hasComment, hasEntities],
  );
  const revisions = useMemo(
    () => (onTrackChangesChange && mode !== 'tracked' ? { on: trackChanges, onChange: onTrackChangesChange } : undefined),
    [onTrackChangesChange, mode, trackChanges],
  );
  const writes = mode === 'direct' || mode === 'tracked';

  return (
    <div className="om-editor">
      {writes && (
        <div className="om-editor-toolbar">
          <WriterToolbar store={store} actions={actions} compact={false} revisions={revisions} />
        </div>
      )}
      {mode === 'comment' && onComment && (
        <div className="om-editor-toolbar">
          <Button variant="ghost" size="sm" icon="message-square-plus" onClick={onComment}>
            {t('review.comments.add')}
          </Button>
        </div>
      )}
      <div className="om-editor-scroll">
        {doc ? (
          <SceneEditor
            ref={handle}
            doc={doc}
            language={language}
            chapter={chapter}
            scene={title}
            {...pageLook(prefs)}
            readOnly={readOnly}
            textMode={mode}
            awareness={awareness}
            user={caretUser}
            onLocalEdit={onLocalEdit}
            autoFocus={autoFocus}
            onCounts={onCounts}
            onActiveChange={store.setActive}
            onParagraphStyleChange={store.setStyle}
            entities={entities}
            comments={comments ?? null}
            activeThreadId={activeThreadId}
            onThreadSelect={onThreadSelect}
            trackChanges={trackChanges}
            author={author}
            onMentions={onMentions}
          />
        ) : (
          <TextSkeleton />
        )}
      </div>
      {writes && (
        <div className="om-editor-mtools">
          <WriterToolbar store={store} actions={actions} compact revisions={undefined} />
        </div>
      )}
    </div>
  );
}

/** Memoised: the screens' counts never redraw the text. */
export const SceneWriter = memo(SceneWriterView);
