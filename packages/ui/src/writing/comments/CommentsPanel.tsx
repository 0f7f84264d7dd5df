import { useT } from '@ombrail/i18n/react';
import type { ReactNode } from 'react';
import { Chip } from '../../base/display';
import type { Person } from '../../types';
import { useControllable } from '../controllable';
import { CommentThread } from './CommentThread';
import { COMMENT_FILTERS, filterComments, type CommentFilter, type CommentItem } from './types';

export interface CommentsPanelProps {
  comments?: readonly CommentItem[];
  /** Another name for `comments`. */
  items?: readonly CommentItem[];
  people?: readonly Person[];
  filter?: CommentFilter;
  defaultFilter?: CommentFilter;
  onFilterChange?: (filter: CommentFilter) => void;
  onResolve?: (id: string) => void;
  onReopen?: (id: string) => void;
  onReply?: (id: string, text: string) => void;
  onToggleDone?: (id: string, done: boolean) => void;
  onSelect?: (id: string) => void;
  canReply?: boolean;
  canResolve?: boolean | ((id: string) => boolean);
  /** Of a reply, in characters. */
  maxLength?: number;
  /** Placed under the title, for example a new-thread form. */
  children?: ReactNode;
}

const NONE: readonly CommentItem[] = [];

export function CommentsPanel({
  comments,
  items,
  people,
  filter,
  defaultFilter = 'open',
  onFilterChange,
  onResolve,
  onReopen,
  onReply,
  onToggleDone,
  onSelect,
  canReply = true,
  canResolve = true,
  maxLength,
  children,
}: CommentsPanelProps) {
  const t = useT();
  const [current, setCurrent] = useControllable(filter, defaultFilter, onFilterChange);
  const shown = filterComments(comments ?? items ?? NONE, current);
  const bind = <A extends unknown[]>(callback: ((id: string, ...args: A) => void) | undefined, id: string) =>
    callback === undefined ? undefined : (...args: A) => callback(id, ...args);

  return (
    <section className="om-stack om-comments">
      <div className="om-between">
        <h2 className="om-h3">
          {t('ui.commentsPanel.title')} · {shown.length}
        </h2>
        <div className="om-row" role="group" aria-label={t('ui.commentsPanel.filter')}>
          {COMMENT_FILTERS.map((each) => (
            <Chip key={each} selected={each === current} onToggle={() => setCurrent(each)}>
              {t(`ui.commentsPanel.${each}`)}
            </Chip>
          ))}
        </div>
      </div>
      {children}
      {shown.length === 0 && <p className="om-muted">{t(`ui.commentsPanel.empty.${current}`)}</p>}
      {shown.map((c) => (
        <CommentThread
          key={c.id}
          c={c}
          people={people}
          onResolve={bind(onResolve, c.id)}
          onReopen={bind(onReopen, c.id)}
          onReply={bind(onReply, c.id)}
          onToggleDone={bind(onToggleDone, c.id)}
          onSelect={bind(onSelect, c.id)}
          canReply={canReply}
          canResolve={typeof canResolve === 'function' ? canResolve(c.id) : canResolve}
          maxLength={maxLength}
        />
      ))}
    </section>
  );
}
