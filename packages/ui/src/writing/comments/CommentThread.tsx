import { useT } from '@ombrail/i18n/react';
import { useEffect, useRef, useState, type FormEvent, type ReactNode } from 'react';
import { IconButton } from '../../base/actions';
import { Avatar, Badge } from '../../base/display';
import { Checkbox } from '../../forms/choices';
import { Input } from '../../forms/fields';
import { Icon } from '../../Icon';
import type { Person } from '../../types';
import { cx } from '../../utils';
import { mentionParts } from './mentions';
import type { CommentThreadData } from './types';

/** A message's text: the mentions of known people in bold, everything as plain text. */
export function MessageText({ text, names }: { text: string; names: readonly string[] }) {
  return (
    <>
      {mentionParts(text, names).map((part, index) =>
        part.mention === true ? (
          <strong key={index} className="om-mention">
            {part.text}
          </strong>
        ) : (
          part.text
        ),
      )}
    </>
  );
}

interface MessageProps {
  who: string;
  when: string;
  text: string;
  people: readonly Person[];
  names: readonly string[];
  avatar: number;
  reply?: boolean;
  badge?: ReactNode;
}

function Message({ who, when, text, people, names, avatar, reply = false, badge }: MessageProps) {
  const color = people.find((person) => person.name === who)?.color;
  return (
    <div className={cx('om-thread-msg', reply && 'om-thread-reply')}>
      <Avatar name={who} size={avatar} color={color} decorative />
      <div className="om-grow">
        <div className="om-thread-by">
          <strong>{who}</strong>
          <span className="om-caption om-muted">{when}</span>
          {badge}
        </div>
        <p className="om-thread-text">
          <MessageText text={text} names={names} />
        </p>
      </div>
    </div>
  );
}

export interface CommentThreadProps {
  c: CommentThreadData;
  /** Only the quote and the first message. */
  compact?: boolean;
  people?: readonly Person[];
  onResolve?: () => void;
  onReopen?: () => void;
  onReply?: (text: string) => void;
  onToggleDone?: (done: boolean) => void;
  onSelect?: () => void;
  canReply?: boolean;
  canResolve?: boolean;
  maxLength?: number;
}

const NO_PEOPLE: readonly Person[] = [];

export function CommentThread({
  c,
  compact = false,
  people = NO_PEOPLE,
  onResolve,
  onReopen,
  onReply,
  onToggleDone,
  onSelect,
  canReply = true,
  canResolve = true,
  maxLength,
}: CommentThreadProps) {
  const t = useT();
  const [asked, setAsked] = useState(false);
  const [draft, setDraft] = useState('');
  const box = useRef<HTMLFormElement>(null);
  const focusField = useRef(false);
  const resolved = c.resolved === true;
  const active = c.active === true;
  const names = people.map((person) => person.name);

  useEffect(() => {
    if (!focusField.current) return;
    focusField.current = false;
    box.current?.querySelector('input')?.focus();
  });

  const send = (event: FormEvent) => {
    event.preventDefault();
    const text = draft.trim();
    if (text === '') return;
    onReply?.(text);
    setDraft('');
  };

  const badge =
    c.todo === true ? (
      c.done === true ? (
        <Badge tone="success" icon="check">
          {t('ui.commentThread.done')}
        </Badge>
      ) : (
        <Badge tone="warning" icon="flag">
          {t('ui.commentThread.todo')}
        </Badge>
      )
    ) : undefined;

  const showForm = canReply && (active || asked);
  const hasActions = canResolve || canReply || onSelect !== undefined;

  return (
    <article
      className={cx('om-thread', active && 'om-thread--active', resolved && 'om-thread--resolved')}
      aria-current={active ? 'true' : undefined}
    >
      {c.quote !== undefined && c.quote !== '' && <blockquote className="om-thread-quote">{c.quote}</blockquote>}
      <Message who={c.who} when={c.when} text={c.text} people={people} names={names} avatar={24} badge={badge} />
      {!compact && (
        <>
          {c.todo === true && canResolve && onToggleDone !== undefined && (
            <Checkbox
              label={t('ui.commentThread.markDone')}
              checked={c.done === true}
              onChange={(event) => onToggleDone(event.target.checked)}
            />
          )}
          {(c.replies ?? []).map((reply, index) => (
            <Message key={index} {...reply} people={people} names={names} avatar={22} reply />
          ))}
          {showForm && (
            <form ref={box} className="om-thread-reply-box" onSubmit={send}>
              <Input
                size="sm"
                aria-label={t('ui.commentThread.reply')}
                placeholder={t('ui.commentThread.replyPlaceholder')}
                maxLength={maxLength}
                value={draft}
                onChange={(event) => setDraft(event.target.value)}
                end={<IconButton type="submit" icon="send" size="sm" variant="primary" label={t('ui.commentThread.send')} disabled={draft.trim() === ''} />}
              />
            </form>
          )}
          {hasActions && (
            <div className="om-thread-actions">
              {canResolve &&
                (resolved ? (
                  <button type="button" className="om-linkbtn" onClick={() => onReopen?.()}>
                    {t('ui.commentThread.reopen')}
                  </button>
                ) : (
                  <button type="button" className="om-linkbtn" onClick={() => onResolve?.()}>
                    <Icon name="check" size={14} />
                    {t('ui.commentThread.resolve')}
                  </button>
                ))}
              {canReply && (
                <button
                  type="button"
                  className="om-linkbtn"
                  onClick={() => {
                    if (showForm) {
                      box.current?.querySelector('input')?.focus();
                      return;
                    }
                    // The field exists only after the next render.
                    focusField.current = true;
                    setAsked(true);
                  }}
                >
                  {t('ui.commentThread.reply')}
                </button>
              )}
              {onSelect !== undefined && (
                <button type="button" className="om-linkbtn" onClick={() => onSelect?.()}>
                  {t('ui.commentThread.show')}
                </button>
              )}
            </div>
          )}
        </>
      )}
    </article>
  );
}
