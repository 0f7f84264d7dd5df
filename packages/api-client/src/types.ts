// Records exchanged with the account server. Field names are the wire's
// (snake_case); times are ISO-8601 texts; bytes are standard base64.

export type Platform = 'web' | 'windows' | 'macos' | 'linux' | 'ios' | 'android';
export type OAuthProvider = 'google' | 'apple';
export type ConflictStrategy = 'crdt' | 'lww' | 'manual';
export type WireRole = 'owner' | 'coauthor' | 'editor' | 'beta_reader' | 'viewer';
export type WireInvitableRole = Exclude<WireRole, 'owner'>;
export type WireAssetKind = 'pdf' | 'image' | 'web-archive' | 'portrait' | 'other';

export interface User {
  id: string;
  name: string;
  email: string;
  email_verified: boolean;
  locale: 'fr' | 'en';
  timezone: string;
  role: string;
  has_password: boolean;
  two_factor_enabled: boolean;
  identities: OAuthProvider[];
  created_at: string;
}

export type LoginResult =
  | { status: 'authenticated'; user: User; token?: string; trusted_device_token?: string }
  | { status: 'two_factor_required'; challenge: string };

export interface DeviceInfo {
  platform: Platform;
  name: string;
  app_version: string;
  trusted_token?: string;
}

export interface Device {
  id: string;
  name: string;
  platform: Platform;
  app_version: string | null;
  current: boolean;
  last_seen_at: string | null;
  last_sync_at: string | null;
  storage_bytes: number | null;
  created_at: string;
}

export interface UpdateProfileInput {
  name?: string;
  locale?: 'fr' | 'en';
  timezone?: string;
  conflict_strategy?: ConflictStrategy;
}

export interface RegisterInput {
  name: string;
  email: string;
  password: string;
  locale: 'fr' | 'en';
  marketing_opt_in: boolean;
}

export interface LoginInput {
  email: string;
  password: string;
  remember: boolean;
}

export interface TwoFactorSetup {
  qr_svg: string;
  secret: string;
}

export interface RecoveryCodes {
  recovery_codes: string[];
}

export type TwoFactorProof = { password: string } | { code: string };

export interface TwoFactorChallengeInput {
  challenge: string;
  code?: string;
  recovery_code?: string;
  trust_device: boolean;
}

/** What a provider's sign-in gives; passed through to the server as it is. */
export type OAuthTokenInput = Record<string, unknown>;
/** Audit entries are passed through; the application does not read them. */
export type AuditLog = Record<string, unknown>;

// Sync

export interface WireProject {
  id: string;
  title: string;
  subtitle: string;
  type: string;
  language: string;
  cover_tone: string;
  words: number;
  word_goal: number | null;
  deadline: string | null;
  encrypted: boolean;
  conflict_strategy: ConflictStrategy | null;
  archived: boolean;
  trashed_at: string | null;
  seq: number;
  role: WireRole;
  members?: { id: string; name: string; role: WireRole; color: string }[];
  members_count?: number;
  created_at: string;
  updated_at: string;
}

export interface WireProjectInput {
  title?: string;
  subtitle?: string;
  type?: string;
  language?: string;
  cover_tone?: string;
  words?: number;
  word_goal?: number | null;
  deadline?: string | null;
  conflict_strategy?: ConflictStrategy | null;
  archived?: boolean;
  trashed_at?: string | null;
}

export interface WireStatus {
  projects: WireProject[];
  conflict_strategy: ConflictStrategy;
  notifications_unread: number;
}

export interface WirePushBody {
  project_id: string;
  /** `id` is the outbox id, which makes a push sent again the same push. */
  docs: { name: string; updates: { id: string; data: string; hlc: string }[] }[];
}

export interface WirePushResult {
  seq: number;
  previous_seq?: number;
  docs: { accepted: { id: string; seq: number }[] }[];
}

export interface WirePull {
  updates: {
    seq: number;
    name: string;
    data: string;
    hlc: string;
    device_id: string | null;
    device_name: string | null;
    user_id?: string | null;
  }[];
  snapshots: { name: string; data: string; seq: number; hlc?: string | null }[];
  next_snapshot?: string | null;
  next: number;
  has_more: boolean;
  compact?: { name: string; updates: number; bytes: number }[];
}

export interface WireSnapshotBody {
  project_id: string;
  name: string;
  data: string;
  seq: number;
  hlc: string | null;
}

export type WireVersionKind = 'auto' | 'named' | 'before_merge' | 'before_restore';

export interface WireVersion {
  id: string;
  project_id: string;
  doc_name: string;
  kind: WireVersionKind;
  label: string | null;
  words: number;
  size: number;
  taken_at: string;
  device_name: string | null;
  author_name: string | null;
  snapshot?: string;
}

export interface WireVersionBody {
  id: string;
  doc_name: string;
  kind: WireVersionKind;
  label: string | null;
  words: number;
  snapshot: string;
  taken_at: string;
}

export interface WireConflictBody {
  id: string;
  doc_name: string;
  block: unknown;
  local: unknown;
  remote: unknown;
  remote_device_name: string | null;
}

/** Conflict records are passed through; the application does not read them. */
export type WireConflict = Record<string, unknown>;

// Assets and statistics

export interface WireAsset {
  id: string;
  name: string;
  mime: string;
  size: number;
}

export interface WireWebCapture {
  asset: WireAsset;
  title: string;
  final_url: string;
  site_name: string | null;
  author: string | null;
  published_at: string | null;
  excerpt: string | null;
}

export interface WireWritingDay {
  day: string;
  project_id: string | null;
  words: number;
  seconds: number;
}

export interface UploadAssetInput {
  id: string;
  kind: WireAssetKind;
  file: Blob;
  name: string;
}

export interface DownloadedAsset {
  bytes: Uint8Array;
  contentType: string;
}

// Collaboration

export interface WireMember {
  user_id: string;
  name: string;
  email: string | null;
  role: WireRole;
  color: string;
  last_seen_at: string | null;
}

export interface WireInvitation {
  id: string;
  email: string;
  role: WireInvitableRole;
  status: string;
  expires_at: string;
}

export interface WireInvitationPreview {
  project_title: string | null;
  inviter_name: string;
  role: WireInvitableRole;
  email_hint: string;
  expires_at: string;
  account_exists: boolean;
}

export interface WireAcceptedInvitation {
  project_id: string;
}

export interface WirePresenceInput {
  doc_name: string | null;
  awareness: string | null;
  typing: boolean;
}

export interface WirePresenceEntry {
  user: { id: string; name: string; role: WireRole; color: string };
  device_id: string;
  doc_name: string | null;
  awareness: string | null;
  typing: boolean;
  last_seen_at: string;
}

export interface WireReadLinkInput {
  allow_comments?: boolean;
  expires_at?: string | null;
}

export interface WireReadLink {
  id: string;
  url?: string;
  allow_comments: boolean;
  expires_at: string | null;
  views: number;
  revoked_at: string | null;
  suspended_at: string | null;
}

export interface WireEditionInfo {
  published_at: string;
  words: number;
}

export interface WirePublicRead {
  edition: unknown;
  link: { allow_comments: boolean };
  published_at: string;
}

export interface WirePublicComment {
  id: string;
  name: string;
  text: string;
  quote: string;
  scene_id: string;
  block_index: number;
  status: 'open' | 'resolved';
  created_at: string;
}

export interface PublicCommentInput {
  website?: string;
  name: string;
  text: string;
  scene_id: string;
  block_index: number;
  quote: string;
}

export interface ReportLinkInput {
  website?: string;
  reason: 'spam' | 'illegal' | 'harassment' | 'copyright' | 'other';
  details?: string;
  email?: string;
}

export interface WireActivity {
  id: string;
  type: string;
  actor: { name: string } | null;
  subject: Record<string, string | number>;
  count: number;
  updated_at: string;
}

export interface WireActivityPage {
  items: WireActivity[];
  next: string | null;
}

export interface WireNotification {
  id: string;
  type: string;
  project_id: string | null;
  data: Record<string, unknown>;
  read_at: string | null;
  created_at: string;
}

export interface WireNotificationPage {
  items: WireNotification[];
  unread: number;
}

/** The account's e-mail notification settings, passed through as the server gives them. */
export type WireNotificationPrefs = Record<string, unknown>;

export interface MentionInput {
  doc_name: string;
  thread_id: string;
  message_id: string;
  user_ids: string[];
  node_title: string | null;
}
