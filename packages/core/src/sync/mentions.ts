// "@" mentions of members in comment messages: who to propose for a typed
// query, and whom a published message newly mentions. The server does not
// read comment documents, so the device asks it to notify them.
import type { CommentMessage } from '../comments';
import type { MemberBrief } from './presence';

export const MENTION_CANDIDATES_MAX = 8;

/** The body of a mention notification; snake_case keys on the wire. */
export interface MentionNotice {
  docName: string;
  threadId: string;
  messageId: string;
  userIds: string[];
  nodeTitle: string | null;
}

/** Canonical decomposition, combining marks removed, lower case. */
function fold(text: string): string {
  return text.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();
}

const WORD_BREAK = /[\s'’-]+/u;

/** The members proposed for "@" + query, in the order given, the writer excluded. */
export function mentionCandidates(members: readonly MemberBrief[], query: string, selfId: string): MemberBrief[] {
  const wanted = fold(query.trim().replace(/^@/, ''));
  const matches = (member: MemberBrief) => {
    const name = fold(member.name);
    return name.startsWith(wanted) || name.split(WORD_BREAK).some((word) => word.startsWith(wanted));
  };
  return members.filter((member) => member.id !== selfId && matches(member)).slice(0, MENTION_CANDIDATES_MAX);
}

/** The members a published message mentions that its previous version did not, its author never. */
export function newMentions(before: Pick<CommentMessage, 'mentions'> | null, after: Pick<CommentMessage, 'mentions' | 'author'>): string[] {
  const known = new Set([...(before?.mentions ?? []), after.author.id]);
  const out: string[] = [];
  for (const id of after.mentions) {
    if (known.has(id)) continue;
    known.add(id);
    out.push(id);
  }
  return out;
}
