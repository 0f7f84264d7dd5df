import type { StorageAdapter } from '@ombrail/storage';

export type DesktopOs = 'windows' | 'macos' | 'linux';

export type DeepLink =
  | { kind: 'magic'; token: string }
  | { kind: 'invite'; token: string }
  | { kind: 'open'; projectId: string; nodeId?: string };

export interface SecretStore {
  get(key: string): Promise<string | null>;
  set(key: string, value: string): Promise<void>;
  delete(key: string): Promise<void>;
}

export interface UpdateInfo {
  version: string;
  notes: string | null;
  date: string | null;
}

/** Bytes downloaded so far, and the total when the server told it. */
export type UpdateProgress = (downloaded: number, total: number | null) => void;

export interface UpdateCheckOptions {
  /** Reject when the server cannot be asked or its answer read, instead of answering null. */
  reportFailure?: boolean;
}

export interface Updater {
  /**
   * The update on offer, null for none. A server that cannot be asked counts
   * as nothing new, so the start-up check stays silent; a check the writer
   * asked for opts in to the failure.
   */
  check(options?: UpdateCheckOptions): Promise<UpdateInfo | null>;
  install(onProgress?: UpdateProgress): Promise<void>;
}

// The native program keeps the backup records' shape; the page reads it there.
export type { BackupConfig, BackupEntry, SetAsideFile } from '../../../../desktop/bridge/bridge';
import type { BackupConfig, BackupEntry, SetAsideFile } from '../../../../desktop/bridge/bridge';

export interface LocalBackup {
  getConfig(): Promise<BackupConfig>;
  setConfig(config: BackupConfig): Promise<void>;
  chooseFolder(): Promise<string | null>;
  runNow(): Promise<BackupEntry>;
  /** Newest first. */
  list(): Promise<BackupEntry[]>;
  restore(path: string, beforeRestore?: () => Promise<void>): Promise<void>;
  lastRun(): Promise<number | null>;
  /**
   * Renames the account database that cannot be opened or read, with its
   * companions, beside the new one (never deleted): the next open starts
   * empty. Answers where the file is kept.
   */
  setAside(): Promise<SetAsideFile>;
}

export type MenuCommand =
  | 'new-project'
  | 'new-scene'
  | 'export'
  | 'backup-now'
  | 'open-settings'
  | 'open-library'
  | 'command-palette'
  | 'search'
  | 'focus-mode'
  | 'check-updates'
  | 'help'
  | 'sync-now';

export type NativeItem = 'Undo' | 'Redo' | 'Cut' | 'Copy' | 'Paste' | 'SelectAll' | 'Quit';

/** An entry of the native menu bar; `label` is a catalogue key under desktop.menu. */
export type MenuEntry =
  | { type: 'command'; command: MenuCommand; label: string; accelerator?: string; enabled?: boolean }
  | { type: 'native'; item: NativeItem }
  | { type: 'separator' };

export interface MenuSection {
  label: string;
  items: MenuEntry[];
}

export interface Shortcut {
  label: string;
  accelerator: string;
}

export interface NativeMenu {
  install(labels: (key: string) => string, onCommand: (command: MenuCommand) => void): Promise<void>;
}

export type PlatformNotice = 'session-not-saved' | 'external-failed';

export interface PlatformNotices {
  emit(notice: PlatformNotice): void;
  subscribe(listener: (notice: PlatformNotice) => void): () => void;
}

export type CloseTask = () => Promise<unknown>;

/** The page's one door to its host: the native program or the browser. */
export interface Platform {
  kind: 'web' | 'desktop';
  os: DesktopOs | 'web';
  appVersion: string;
  openStorage(userId: string): Promise<StorageAdapter>;
  secrets: SecretStore | null;
  openExternal(url: string): Promise<void>;
  onDeepLink(listener: (link: DeepLink) => void): () => void;
  updater: Updater | null;
  backup: LocalBackup | null;
  menu: NativeMenu | null;
  notices: PlatformNotices | null;
  onCloseRequested: ((task: CloseTask) => () => void) | null;
  /**
   * The window's own full screen (focus mode), where the page's full screen
   * would cost the writer keys; null where the page's own is used.
   */
  fullScreen: ((on: boolean) => Promise<void>) | null;
  publicOrigin: string;
}
