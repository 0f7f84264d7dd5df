/** One reply under a comment thread, as the panel shows it. */
export interface CommentReply {
  who: string;
  when: string;
  text: string;
}

/** A comment thread as the interface shows it: texts already formatted. */
export interface Comment {
  id: string;
  who: string;
  when: string;
  /** The first message. */
  text: string;
  /** The commented passage. */
  quote?: string;
  resolved?: boolean;
  todo?: boolean;
  active?: boolean;
  replies: readonly CommentReply[];
}

export interface CommentItem extends Comment {
  /** The to-do is done. */
  done?: boolean;
}

export type CommentThreadData = Omit<CommentItem, 'id'> & { id?: string };

export type CommentFilter = 'open' | 'todo' | 'resolved';

export const COMMENT_FILTERS: readonly CommentFilter[] = ['open', 'todo', 'resolved'];

/** The threads a filter keeps, in their order. */
export function filterComments<C extends Comment>(comments: readonly C[], filter: CommentFilter): C[] {
  switch (filter) {
    case 'resolved':
      return comments.filter((c) => c.resolved === true);
    case 'todo':
      return comments.filter((c) => c.resolved !== true && c.todo === true);
    default:
      return comments.filter((c) => c.resolved !== true);
  }
}
