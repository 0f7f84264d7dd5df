// The five roles of a shared project and what each may do. The server
// applies the same table and is the authority; on the device it only decides
// what the interface offers, greys out or forces.
import type { CollabRole } from './types';

export const COLLAB_ROLES: readonly CollabRole[] = ['owner', 'coauthor', 'editor', 'beta_reader', 'viewer'];
/** An invitation never gives `owner`: ownership is not transferable. */
export const INVITABLE_ROLES: readonly CollabRole[] = ['coauthor', 'editor', 'beta_reader', 'viewer'];

export type CollabAction =
  | 'read'
  | 'push.project'
  | 'push.doc'
  | 'push.comments'
  | 'comments.moderate'
  | 'changes.review'
  | 'edit.direct'
  | 'manage'
  | 'members.manage'
  | 'links.manage'
  | 'activity.read'
  | 'presence'
  | 'leave'
  | 'delete';

export type DocKind = 'project' | 'doc' | 'comments';
export type TextMode = 'direct' | 'tracked' | 'comment' | 'read';
export type UiCollaboratorRole = 'coauthor' | 'proofreader' | 'beta' | 'readonly';

const ALL: readonly CollabRole[] = COLLAB_ROLES;
const WRITERS: readonly CollabRole[] = ['owner', 'coauthor', 'editor'];
const LEADS: readonly CollabRole[] = ['owner', 'coauthor'];
const OWNER: readonly CollabRole[] = ['owner'];

export const ROLE_MATRIX: Readonly<Record<CollabAction, readonly CollabRole[]>> = {
  read: ALL,
  'push.project': WRITERS,
  'push.doc': WRITERS,
  'push.comments': ['owner', 'coauthor', 'editor', 'beta_reader'],
  'comments.moderate': LEADS,
  'changes.review': LEADS,
  'edit.direct': LEADS,
  manage: LEADS,
  'members.manage': OWNER,
  'links.manage': OWNER,
  'activity.read': WRITERS,
  presence: ALL,
  leave: ['coauthor', 'editor', 'beta_reader', 'viewer'],
  delete: OWNER,
};

/** Whether a member of that role may perform the action; a non-member can do nothing. */
export function can(role: CollabRole | null | undefined, action: CollabAction): boolean {
  if (!role || !Object.hasOwn(ROLE_MATRIX, action)) return false;
  return ROLE_MATRIX[action].includes(role);
}

const DOC_NAME = /^(project|doc|comments):[0-9a-z]{26}$/;

export function docKindOf(docName: string): DocKind | null {
  const match = DOC_NAME.exec(docName);
  return match ? (match[1] as DocKind) : null;
}

export function canPushDoc(role: CollabRole | null | undefined, docName: string): boolean {
  const kind = docKindOf(docName);
  return kind !== null && can(role, `push.${kind}`);
}

/**
 * Whether the role changes the project's structure (binder, item fields,
 * sheets, metadata). The structure has no tracked form: only those who write
 * directly edit it. A proofreader's device still refreshes what writing in a
 * text derives on its item (its words, mentions and time of change).
 */
export function canEditStructure(role: CollabRole | null | undefined): boolean {
  return can(role, 'push.project') && can(role, 'edit.direct');
}

export function textModeFor(role: CollabRole | null | undefined): TextMode {
  if (can(role, 'edit.direct')) return 'direct';
  if (can(role, 'push.doc')) return 'tracked';
  if (can(role, 'push.comments')) return 'comment';
  return 'read';
}

export const ROLE_TO_UI: ReadonlyMap<CollabRole, UiCollaboratorRole> = new Map([
  ['coauthor', 'coauthor'],
  ['editor', 'proofreader'],
  ['beta_reader', 'beta'],
  ['viewer', 'readonly'],
]);

export const UI_TO_ROLE: ReadonlyMap<string, CollabRole> = new Map([...ROLE_TO_UI].map(([role, ui]) => [ui, role]));

/** The design system's name of a role; the owner has none (a badge shows it). */
export function roleToUi(role: CollabRole): UiCollaboratorRole | null {
  return ROLE_TO_UI.get(role) ?? null;
}

export function roleFromUi(name: string): CollabRole | null {
  return UI_TO_ROLE.get(name) ?? null;
}
