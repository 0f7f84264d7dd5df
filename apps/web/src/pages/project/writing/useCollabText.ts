// The collaboration around one open text: what the role lets the writer do
// with it, who else is here and typing in it, and the identity drawn with the
// writer's caret at the others'.
import { PRESENCE_COLORS, textDocName, type PresenceColor, type PresenceSession, type TextMode } from '@ombrail/core';
import type { Person } from '@ombrail/ui';
import { useCallback, useEffect, useMemo, useRef } from 'react';
import type * as Y from 'yjs';
import { type RoleView, typingNames } from '../../../lib/collab';
import { useMembers, usePresence, useRole, useText } from '../../../lib/hooks';
import { useUser } from '../../../lib/session';

/** The local `user` of a text's awareness: who the caret belongs to at the other members'. */
export interface CaretUser {
  id: string;
  name: string;
  color: PresenceColor;
}

export interface CollabText {
  role: RoleView;
  /** `read` for a text in the trash, else the role's mode; null while the role is not known yet. */
  textMode: TextMode | null;
  /** Tracked changes are imposed by the role: the toggle disappears. */
  trackLocked: boolean;
  canComment: boolean;
  session: PresenceSession | null;
  /** The same object while id, name and colour stay the same. */
  caretUser: CaretUser;
  /** Stable: the next presence beat says the writer is typing. */
  onLocalEdit: () => void;
  /** The other members present on the project, one each. */
  people: Person[];
  /** Names of the members typing in this text. */
  typing: string[];
}

const isPresenceColor = (value: unknown): value is PresenceColor =>
  typeof value === 'string' && (PRESENCE_COLORS as readonly string[]).includes(value);

const NO_NAMES: string[] = [];

export function useCollabText(projectId: string, docId: string | null | undefined, trashed = false): CollabText {
  const user = useUser();
  const role = useRole(projectId);
  const presence = usePresence(projectId);
  const members = useMembers(projectId);
  const { session } = presence;
  // The server lists every device but the calling one: the writer's own other
  // devices are not someone else here, nor someone else typing.
  const others = useMemo(() => presence.others.filter((entry) => entry.user.id !== user.id), [presence.others, user.id]);
  const docName = docId ? textDocName(docId) : null;

  // Follows the open text; the beat goes at once so the caret and the scene
  // leave the others' screens without waiting for the cadence.
  const wake = useRef(presence.wake);
  wake.current = presence.wake;
  useEffect(() => {
    if (!session) return undefined;
    session.setActiveDoc(docName);
    wake.current();
    return () => session.setActiveDoc(null);
  }, [session, docName]);

  const listed = members.data?.find((member) => member.user_id === user.id)?.color;
  const color: PresenceColor = isPresenceColor(listed) ? listed : 'presence-1';
  const caretUser = useMemo(() => ({ id: user.id, name: user.name, color }), [user.id, user.name, color]);

  const held = useRef(session);
  held.current = session;
  const onLocalEdit = useCallback(() => held.current?.noteTyping(), []);

  const people = useMemo(() => {
    const seen = new Map<string, Person>();
    for (const entry of others) {
      if (!seen.has(entry.user.id)) seen.set(entry.user.id, { name: entry.user.name, color: entry.user.color, online: true });
    }
    return [...seen.values()];
  }, [others]);

  const typing = useMemo(() => (docName ? typingNames(others, docName) : NO_NAMES), [others, docName]);

  const textMode: TextMode | null = trashed ? 'read' : role.loading ? null : role.textMode;
  const canComment = !trashed && role.can('push.comments');
  return useMemo(
    () => ({ role, textMode, trackLocked: textMode === 'tracked', canComment, session, caretUser, onLocalEdit, people, typing }),
    [role, textMode, canComment, session, caretUser, onLocalEdit, people, typing],
  );
}

/**
 * The open text's document, once it is loaded and its mode known. A text built
 * while the role loads is read-only: made editable later, it has missed its
 * autofocus and never takes the caret, and a proofreader's first keys would
 * meet a text not yet tracking them.
 */
export function useTextInMode(projectId: string, docId: string, mode: TextMode | null): Y.Doc | undefined {
  const doc = useText(projectId, docId);
  return mode === null ? undefined : doc;
}
