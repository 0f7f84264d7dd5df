// What the screens of sharing, reading, invitations, activity and
// notifications see of collaboration.
import type {
  WireActivity,
  WireEditionInfo,
  WireInvitation,
  WireInvitationPreview,
  WireInvitableRole,
  WireNotification,
  WireNotificationPrefs,
  WirePublicComment,
  WireReadLink,
  WireReadLinkInput,
} from '@ombrail/api-client';
import type { AuthorCheck, CollabAction, CollabRole, MemberBrief, PresenceEntry, PresenceSession, ReadEdition, TextMode } from '@ombrail/core';
import type { Member } from './wire';

export type { Member, MemberBrief, WireInvitableRole };
export type Invitation = WireInvitation;
export type InvitationPreview = WireInvitationPreview;
export type ReadLink = WireReadLink;
export type EditionInfo = WireEditionInfo;
export type PublicComment = WirePublicComment;
export type Activity = WireActivity;
export type AppNotification = WireNotification;
export type NotificationPrefs = WireNotificationPrefs;

export const COLLAB_KEYS = {
  members: (projectId: string) => ['collab', 'members', projectId] as const,
  invitations: (projectId: string) => ['collab', 'invitations', projectId] as const,
  invitationPreview: (token: string) => ['collab', 'invitation', token] as const,
  readLinks: (projectId: string) => ['collab', 'links', projectId] as const,
  edition: (projectId: string) => ['collab', 'edition', projectId] as const,
  publicComments: (projectId: string) => ['collab', 'public-comments', projectId] as const,
  activity: (projectId: string) => ['collab', 'activity', projectId] as const,
  notifications: () => ['collab', 'notifications'] as const,
  notificationPrefs: () => ['collab', 'notification-prefs'] as const,
  publicRead: (token: string) => ['public', 'read', token] as const,
};

export const STALE_MS = 30_000;

export interface Loadable<T> {
  data: T | undefined;
  error: unknown;
  isLoading: boolean;
  refetch(): Promise<void>;
}

export interface RoleView {
  role: CollabRole;
  can(action: CollabAction): boolean;
  textMode: TextMode;
  loading: boolean;
}

/** Never presumes more than reading while the record is unread or missing. */
export const LOADING_ROLE: RoleView = Object.freeze({ role: 'viewer', can: () => false, textMode: 'read', loading: true });

export interface MembersApi extends Loadable<Member[]> {
  changeRole(userId: string, role: WireInvitableRole): Promise<void>;
  remove(userId: string): Promise<void>;
  leave(): Promise<void>;
}

export interface InvitationsApi extends Loadable<Invitation[]> {
  invite(email: string, role: WireInvitableRole): Promise<Invitation>;
  revoke(id: string): Promise<void>;
  resend(id: string): Promise<void>;
}

export interface ReadLinksApi extends Loadable<ReadLink[]> {
  create(input: WireReadLinkInput): Promise<ReadLink & { url: string }>;
  update(id: string, input: WireReadLinkInput): Promise<void>;
  revoke(id: string): Promise<void>;
  reinstate(id: string): Promise<void>;
  edition: EditionInfo | null | undefined;
  publish(): Promise<EditionInfo>;
}

export interface PresenceView {
  others: PresenceEntry[];
  onDoc(docName: string): PresenceEntry[];
  active: boolean;
  session: PresenceSession | null;
  wake(): void;
}

export interface NotificationsApi extends Loadable<AppNotification[]> {
  unread: number;
  markRead(ids: string[]): Promise<void>;
  markAllRead(): Promise<void>;
}

export interface PublicCommentInput {
  name: string;
  text: string;
  sceneId: string;
  blockIndex: number;
  quote: string;
}

export interface ReportInput {
  reason: 'spam' | 'illegal' | 'harassment' | 'copyright' | 'other';
  details?: string;
  email?: string;
}

export interface PublicReadView extends Loadable<{ edition: ReadEdition; allowComments: boolean; publishedAt: string }> {
  comments: PublicComment[] | undefined;
  comment(input: PublicCommentInput): Promise<void>;
  report(input: ReportInput): Promise<void>;
}

export interface PublicCommentsApi extends Loadable<PublicComment[]> {
  setStatus(id: string, status: 'open' | 'resolved'): Promise<void>;
  remove(id: string): Promise<void>;
}

export interface AuthorsView {
  display(declared: { id: string; name: string }, itemId: string): { name: string; check: AuthorCheck };
  violation(id: string): string | null;
}

export interface UnsentChanges {
  docNames: readonly string[];
  discard(docName: string): Promise<void>;
}
