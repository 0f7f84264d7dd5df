// Binds a text's comments to its editor and inspector: the thread both show
// as active, the inspector tab they ask for, the new threads anchored on the
// editor's selection, members' mentions and who may reply and moderate.
import { commentsDocName, type CommentAuthor, type CommentThread, type CommentsDoc, type MemberBrief, type ThreadKind } from '@ombrail/core';
import type { SceneEditorHandle } from '@ombrail/editor';
import { useT } from '@ombrail/i18n/react';
import type { InspectorTab } from '@ombrail/ui';
import { useCallback, useMemo, useRef, useState, type ReactNode, type RefObject } from 'react';
import { briefOf } from '../../../lib/collab';
import { useAuthors, useMembers, useNotifyMentions, useRole, useComments } from '../../../lib/hooks';
import { useUser } from '../../../lib/session';
import { openThreads, type WhoOf } from './comments-model';
import type { SceneWriterProps } from '../writing/SceneWriter';
import { CommentsPane } from './CommentsPane';

/** The tab the inspector should show; a new counter remounts it there. */
export interface InspectorRequest {
  tab: InspectorTab;
  counter: number;
}

export interface SceneCommentsOptions {
  /** The text is in the trash. */
  readOnly?: boolean;
  /** The comments should come into view (a panel or sheet to open on narrow windows). */
  onShow?: () => void;
  /** Sent with mention notifications. */
  nodeTitle?: string | null;
}

export interface SceneComments {
  editorRef: RefObject<SceneEditorHandle | null>;
  author: CommentAuthor;
  comments: CommentsDoc | undefined;
  /** Threads not resolved. */
  open: number;
  activeThreadId: string | null;
  inspector: InspectorRequest;
  showComments(compose?: boolean): void;
  onTabChange(tab: InspectorTab): void;
  onThreadSelect(threadId: string | null): void;
  /** The comments tab's content; null without a text. */
  pane: ReactNode;
  canComment: boolean;
  /** The scene editor's comment props, the same object while they stay the same. */
  writer: SceneCommentsProps;
}

export type SceneCommentsProps = Pick<SceneWriterProps, 'editorRef' | 'comments' | 'activeThreadId' | 'onThreadSelect' | 'onComment'>;

const NO_MEMBERS: readonly MemberBrief[] = [];

export function useSceneComments(projectId: string, docId: string | null | undefined, options: SceneCommentsOptions = {}): SceneComments {
  const { readOnly = false, onShow, nodeTitle = null } = options;
  const t = useT();
  const user = useUser();
  const role = useRole(projectId);
  const members = useMembers(projectId).data;
  const authors = useAuthors(projectId);
  const notify = useNotifyMentions(projectId);
  const { comments, version } = useComments(projectId, docId);
  const editorRef = useRef<SceneEditorHandle | null>(null);

  const author = useMemo(() => ({ id: user.id, name: user.name }), [user.id, user.name]);
  const briefs = useMemo(() => members?.map(briefOf) ?? NO_MEMBERS, [members]);
  const canComment = !readOnly && role.can('push.comments');
  const mayModerateAll = role.can('comments.moderate');

  // The active thread belongs to one text; another text starts without one.
  const [active, setActive] = useState<{ docId: string | null | undefined; id: string | null }>({ docId, id: null });
  const activeThreadId = active.docId === docId ? active.id : null;
  const [inspector, setInspector] = useState<InspectorRequest>({ tab: 'meta', counter: 0 });
  // 0 asks for nothing: a panel mounted for another reason must not take the focus.
  const [compose, setCompose] = useState<{ docId: string | null | undefined; request: number }>({ docId, request: 0 });
  const composeRequests = useRef(0);
  const show = useRef(onShow);
  show.current = onShow;

  const showComments = useCallback(
    (wantsCompose = false) => {
      // The same tab keeps its panel, and with it the reply drafts.
      setInspector((request) => (request.tab === 'comments' ? request : { tab: 'comments', counter: request.counter + 1 }));
      setCompose({ docId, request: wantsCompose ? ++composeRequests.current : 0 });
      show.current?.();
    },
    [docId],
  );
  const onTabChange = useCallback((tab: InspectorTab) => setInspector((request) => ({ tab, counter: request.counter })), []);
  const onThreadSelect = useCallback(
    (threadId: string | null) => {
      setActive({ docId, id: threadId });
      if (threadId !== null) showComments();
    },
    [docId, showComments],
  );
  const selectThread = useCallback((threadId: string) => setActive({ docId, id: threadId }), [docId]);

  const who = useCallback<WhoOf>(
    (declared, itemId) => {
      const shown = authors.display(declared, itemId);
      return shown.check === 'mismatch' ? `${shown.name} (${t('share.unverified')})` : shown.name;
    },
    [authors, t],
  );
  const canModerate = useCallback((thread: CommentThread) => thread.author.id === author.id || mayModerateAll, [author.id, mayModerateAll]);
  const onCreate = useCallback(
    (kind: ThreadKind, text: string, mentions: string[]) => editorRef.current?.addThread(kind, text, mentions) ?? null,
    [],
  );
  const onMention = useCallback(
    (threadId: string, messageId: string, userIds: string[]) => {
      if (!docId) return;
      // Offline or refused, the mention stays in the message; only the notice is lost.
      void notify({ docName: commentsDocName(docId), threadId, messageId, userIds, nodeTitle }).catch(() => undefined);
    },
    [notify, docId, nodeTitle],
  );

  // The toolbar's comment command also puts the caret in the new-thread field.
  const composeComment = useCallback(() => showComments(true), [showComments]);
  const writer = useMemo<SceneCommentsProps>(
    () => ({ editorRef, comments, activeThreadId, onThreadSelect, onComment: canComment ? composeComment : undefined }),
    [comments, activeThreadId, onThreadSelect, canComment, composeComment],
  );

  // The version says when the threads changed.
  const open = useMemo(() => (comments ? openThreads(comments.threads()) : 0), [comments, version]);

  // The same element while nothing it shows changes: the screen redraws it with the counts otherwise.
  const pane = useMemo(
    () =>
      docId ? (
        <div className="om-inspector-body">
          <CommentsPane
            comments={comments}
            version={version}
            author={author}
            activeThreadId={activeThreadId}
            onSelect={selectThread}
            onCreate={canComment ? onCreate : undefined}
            composeRequest={compose.docId === docId ? compose.request : 0}
            members={briefs}
            canReply={canComment}
            canModerate={canModerate}
            who={who}
            onMention={onMention}
          />
        </div>
      ) : null,
    [docId, comments, version, author, activeThreadId, selectThread, canComment, onCreate, compose, briefs, canModerate, who, onMention],
  );

  return {
    editorRef,
    author,
    comments,
    open,
    activeThreadId,
    inspector,
    showComments,
    onTabChange,
    onThreadSelect,
    pane,
    canComment,
    writer,
  };
}
