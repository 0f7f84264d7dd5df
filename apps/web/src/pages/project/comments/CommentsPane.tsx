// The comments of one text: its threads with their replies and moderation,
// and the form that opens a thread on the text's selection, with member
// suggestions at an "@" before the caret.
import { COMMENT_MAX_LENGTH, mentionCandidates, type CommentAuthor, type CommentThread, type CommentsDoc, type MemberBrief, type ThreadKind } from '@ombrail/core';
import { useFormat, useRelativeTimes, useT } from '@ombrail/i18n/react';
import { Avatar, Badge, Button, CommentsPanel, Segmented, Skeleton, Textarea, type Person } from '@ombrail/ui';
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type FormEvent, type SyntheticEvent } from 'react';
import { mentionIds, mentionQuery, shownTimes, threadPeople, toCommentItems, type WhoOf } from './comments-model';

export interface CommentsPaneProps {
  /** Undefined while loading. */
  comments: CommentsDoc | undefined;
  /** Change counter of the document: the threads are read again at each change. */
  version: number;
  author: CommentAuthor;
  activeThreadId?: string | null;
  onSelect?: (threadId: string) => void;
  /** Opens a thread on the text's selection; its id, or null without selection. Without it the pane is read-only. */
  onCreate?: (kind: ThreadKind, text: string, mentions: string[]) => string | null | undefined;
  /** Each new value (other than 0) puts the focus in the new-thread field. */
  composeRequest?: number;
  members?: readonly MemberBrief[];
  canReply?: boolean;
  canModerate?: (thread: CommentThread) => boolean;
  who?: WhoOf;
  onMention?: (threadId: string, messageId: string, userIds: string[]) => void;
}

const NO_MEMBERS: readonly MemberBrief[] = [];
const always = () => true;
const declared: WhoOf = (person) => person.name;

export function CommentsPane({
  comments,
  version,
  author,
  activeThreadId = null,
  onSelect,
  onCreate,
  composeRequest,
  members = NO_MEMBERS,
  canReply = true,
  canModerate = always,
  who = declared,
  onMention,
}: CommentsPaneProps) {
  const t = useT();
  const format = useFormat();
  const readOnly = onCreate === undefined;
  // The version says when the document changed; the document itself stays the same object.
  const threads = useMemo(() => comments?.threads() ?? [], [comments, version]);
  const clock = useRelativeTimes(useMemo(() => shownTimes(threads), [threads]));
  const items = useMemo(
    () => toCommentItems(threads, activeThreadId, (at) => format.relative(at), who),
    [threads, activeThreadId, format, who, clock],
  );
  const { people, known } = useMemo(() => {
    const memberIds = new Set(members.map((member) => member.id));
    const others = threadPeople(threads, author).filter((person) => !memberIds.has(person.id));
    const shown: Person[] = [...members.map(({ name, color }) => ({ name, color })), ...others.map(({ name }) => ({ name }))];
    return { people: shown, known: [...members, ...others] };
  }, [members, threads, author]);

  /** The mentions a message stores, and the members among them to notify. */
  const mentionsOf = (text: string) => {
    const stored = mentionIds(text, known);
    const memberIds = new Set(members.map((member) => member.id));
    return { stored, notified: stored.filter((id) => id !== author.id && memberIds.has(id)) };
  };

  const threadOf = (id: string) => threads.find((thread) => thread.id === id);
  const mayModerate = (id: string) => {
    const thread = threadOf(id);
    return !readOnly && thread !== undefined && canModerate(thread);
  };
  const moderate = (id: string, change: (doc: CommentsDoc) => void) => {
    if (comments && mayModerate(id)) change(comments);
  };

  const reply = (threadId: string, text: string) => {
    if (!comments || !canReply) return;
    const { stored, notified } = mentionsOf(text);
    const messageId = comments.reply(threadId, author, text, stored);
    if (notified.length > 0) onMention?.(threadId, messageId, notified);
  };

  const create = (kind: ThreadKind, text: string): boolean => {
    if (!onCreate) return false;
    const { stored, notified } = mentionsOf(text);
    const threadId = onCreate(kind, text, stored);
    if (!threadId) return false;
    const first = comments?.thread(threadId)?.messages[0];
    if (first && notified.length > 0) onMention?.(threadId, first.id, notified);
    return true;
  };

  if (comments === undefined) {
    return (
      <div className="om-stack" aria-busy="true">
        <span className="om-sr" role="status">
          {t('review.comments.loading')}
        </span>
        <Skeleton height={14} />
        <Skeleton height={14} width="70%" />
      </div>
    );
  }

  return (
    <div className="om-stack">
      <CommentsPanel
        comments={items}
        people={people}
        onSelect={onSelect}
        onResolve={(id) => moderate(id, (doc) => doc.setResolved(id, true))}
        onReopen={(id) => moderate(id, (doc) => doc.setResolved(id, false))}
        onToggleDone={readOnly ? undefined : (id, done) => moderate(id, (doc) => doc.setDone(id, done))}
        onReply={reply}
        canReply={canReply}
        canResolve={mayModerate}
        maxLength={COMMENT_MAX_LENGTH}
      />
      {!readOnly && <NewThreadForm members={members} selfId={author.id} composeRequest={composeRequest} onCreate={create} />}
    </div>
  );
}

interface NewThreadFormProps {
  members: readonly MemberBrief[];
  selfId: string;
  composeRequest?: number;
  /** False when the text has no selection to anchor on. */
  onCreate: (kind: ThreadKind, text: string) => boolean;
}

function NewThreadForm({ members, selfId, composeRequest, onCreate }: NewThreadFormProps) {
  const t = useT();
  const form = useRef<HTMLFormElement>(null);
  const field = () => form.current?.querySelector('textarea');
  const [kind, setKind] = useState<ThreadKind>('comment');
  const [draft, setDraft] = useState('');
  const [caret, setCaret] = useState(0);
  const pickedCaret = useRef<number | null>(null);
  const [error, setError] = useState<'emptyText' | 'noSelection' | null>(null);

  useEffect(() => {
    if (composeRequest) field()?.focus();
  }, [composeRequest]);

  const query = members.length > 0 ? mentionQuery(draft, caret) : null;
  const candidates = query ? mentionCandidates(members, query.query, selfId) : [];

  const followCaret = (event: SyntheticEvent<HTMLTextAreaElement>) => setCaret(event.currentTarget.selectionStart);

  const pick = (member: MemberBrief) => {
    if (!query) return;
    const inserted = `@${member.name} `;
    const next = draft.slice(0, query.at) + inserted + draft.slice(query.at + 1 + query.query.length);
    const at = query.at + inserted.length;
    setDraft(next.slice(0, COMMENT_MAX_LENGTH));
    setCaret(at);
    pickedCaret.current = at;
  };

  // The caret goes after the picked name in the commit that shows it, before
  // any later key: placed a frame later, it would send the keys typed in
  // between back behind the name.
  useLayoutEffect(() => {
    const at = pickedCaret.current;
    if (at === null) return;
    pickedCaret.current = null;
    field()?.focus();
    field()?.setSelectionRange(at, at);
  }, [draft]);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const text = draft.trim();
    if (text === '') {
      setError('emptyText');
      return;
    }
    if (!onCreate(kind, text)) {
      setError('noSelection');
      return;
    }
    setDraft('');
    setCaret(0);
    setError(null);
  };

  return (
    <form ref={form} className="om-stack" aria-label={t('review.comments.newLabel')} noValidate onSubmit={submit}>
      <Segmented
        label={t('review.comments.kind')}
        value={kind}
        onChange={(id) => setKind(id as ThreadKind)}
        items={[
          { id: 'comment', icon: 'message-square', label: t('review.comments.kinds.comment') },
          { id: 'todo', icon: 'flag', label: t('review.comments.kinds.todo') },
        ]}
      />
      <Textarea
        rows={3}
        label={t('review.comments.text')}
        hint={t('review.comments.hint')}
        error={error === null ? undefined : t(`review.comments.${error}`)}
        max={COMMENT_MAX_LENGTH}
        value={draft}
        onChange={(event) => {
          setDraft(event.target.value);
          setCaret(event.target.selectionStart);
          setError(null);
        }}
        onSelect={followCaret}
        onKeyUp={followCaret}
        onClick={followCaret}
      />
      {candidates.length > 0 && (
        <div className="om-menu om-menu--inline" role="group" aria-label={t('share.mention.list')}>
          {candidates.map((member) => (
            <button key={member.id} type="button" className="om-menu-item" onClick={() => pick(member)}>
              <Avatar name={member.name} size={22} color={member.color} decorative />
              {member.name}
            </button>
          ))}
        </div>
      )}
      <div>
        <Button type="submit" size="sm" icon="message-square-plus">
          {t('review.comments.add')}
        </Button>
      </div>
    </form>
  );
}

export interface CommentsButtonProps {
  /** Threads not resolved; shown beside the label when above 0. */
  open: number;
  onClick: () => void;
}

/** The top bar's way to the comments, with the number of open threads. */
export function CommentsButton({ open, onClick }: CommentsButtonProps) {
  const t = useT();
  const format = useFormat();
  return (
    <Button variant="ghost" size="sm" icon="message-square" className="om-hide-md" onClick={onClick}>
      {t('review.editor.comments')}
      {open > 0 && <Badge tone="primary">{format.number(open)}</Badge>}
    </Button>
  );
}
