// The page side of the desktop bridge. The native program installs
// `window.__OMBRAIL__` in its own pages before any of their scripts runs;
// in a browser it is absent. The web application imports these types.

/**
 * An SQL value crossing the bridge; a BLOB travels as standard base64, or as
 * the bytes themselves, which the bridge carries beside the call's text: in a
 * call's arguments, and in an answer asked with `{ bytes: true }`.
 */
export type WireValue = null | number | string | { $b64: string | Uint8Array };

/** One row of a `db_select` answer: column name to value, keys in byte order. */
export type SqlRow = Record<string, WireValue>;

export interface SqlStatement {
  sql: string;
  params?: WireValue[] | null;
}

export interface AppInfo {
  os: "linux";
  version: string;
}

export interface BackupConfig {
  folder: string | null;
  everyHours: number;
  keep: number;
}

/** The file a damaged database was renamed to, beside the new one. */
export interface SetAsideFile {
  path: string;
  name: string;
}

export interface BackupEntry {
  path: string;
  name: string;
  size: number;
  createdAt: number;
}

/** A command's own failure. */
export interface CommandErrorObject {
  code: string;
  message: string;
}

/**
 * What an `invoke` rejects with: a command's own `CommandErrorObject`, or the
 * shell's plain-text refusal (unknown command, not granted, missing or
 * mistyped argument, facility failure).
 */
export type BridgeRejection = CommandErrorObject | string;

/** The program's own commands: arguments and answer. */
export interface Commands {
  app_info: { args: Record<string, never>; result: AppInfo };
  db_select: { args: { name: string; sql: string; params?: WireValue[] | null }; result: SqlRow[] };
  db_batch: { args: { name: string; statements: SqlStatement[] }; result: number[] };
  db_close: { args: { name: string }; result: null };
  db_destroy: { args: { name: string }; result: null };
  db_size: { args: { name: string }; result: number };
  db_set_aside: { args: { name: string }; result: SetAsideFile };
  secret_get: { args: { key: string }; result: string | null };
  secret_set: { args: { key: string; value: string }; result: null };
  secret_delete: { args: { key: string }; result: null };
  backup_config_get: { args: Record<string, never>; result: BackupConfig };
  backup_config_set: { args: { config: BackupConfig }; result: BackupConfig };
  backup_list: { args: { name: string }; result: BackupEntry[] };
  backup_run: { args: { name: string }; result: BackupEntry };
  backup_restore: { args: { name: string; path: string }; result: null };
}

/** Shell facilities the page is granted: "plugin:<facility>|<command>". */
export type FacilityCommand =
  | "plugin:event|listen"
  | "plugin:event|unlisten"
  | "plugin:deep-link|get_current"
  | "plugin:opener|open_url"
  | "plugin:dialog|open"
  | "plugin:updater|check"
  | "plugin:updater|download_and_install"
  | "plugin:resources|close"
  | "plugin:process|restart"
  | "plugin:menu|new"
  | "plugin:menu|append"
  | "plugin:menu|set_as_app_menu"
  | "plugin:window|destroy"
  | "plugin:window|set_fullscreen";

/**
 * `plugin:menu|new` takes one description and answers its handle. Items of a
 * menu or submenu are descriptions too, or `{ rid }` of an item made before.
 * Choosing an item sends the event `menu` with `{ id }`; predefined items act
 * on the web view's focused field (or close the window, for Quit) and send
 * nothing. Accelerators are written "CmdOrCtrl+Shift+N"; the page sees every
 * key first, and an accelerator acts only on a key the page left unhandled
 * (not `preventDefault`-ed). The edit items' keys are shown, never bound.
 */
export type MenuItemDescription =
  | { kind: "Menu"; options?: { id?: string; items?: MenuItemInput[] } }
  | { kind: "Submenu"; options: { id?: string; text: string; enabled?: boolean; items?: MenuItemInput[] } }
  | { kind: "MenuItem"; options: { id?: string; text: string; enabled?: boolean; accelerator?: string } }
  | {
      kind: "Predefined";
      options: { item: "Undo" | "Redo" | "Cut" | "Copy" | "Paste" | "SelectAll" | "Quit" | "Separator"; text?: string };
    };
export type MenuItemInput = MenuItemDescription | { rid: number };

/**
 * The answer of `plugin:menu|new`. Its `rid` goes to `plugin:menu|append`
 * {rid, items: MenuItemInput[]}, `plugin:menu|set_as_app_menu` {rid} (a
 * "Menu" only; the bar shows the menu as it is then) and
 * `plugin:resources|close` {rid}; each answers null.
 */
export interface MenuHandle {
  rid: number;
  id: string;
}

/** The payload of the event `menu`: the chosen item's id. */
export interface MenuEventPayload {
  id: string;
}

/**
 * The answer of `plugin:updater|check` (null when no newer release); its
 * `rid` goes to `plugin:updater|download_and_install` {rid} and, once done
 * with, to `plugin:resources|close`. A failure rejects with a
 * `CommandErrorObject` whose code is one of `UpdateErrorCode`.
 */
export interface UpdateHandle {
  rid: number;
  currentVersion: string;
  version: string;
  notes: string | null;
  date: string | null;
}

export type UpdateErrorCode =
  | "update_unreachable"
  | "update_invalid"
  | "update_refused"
  | "update_download_failed"
  | "update_install_failed";

/**
 * The event `updater-progress` while `download_and_install` runs, in order:
 * Started (the announced length, or null), Progress per chunk, Finished.
 * Listen before calling. A successful install answers null, then the program
 * ends and starts again as the installed version.
 */
export type UpdaterProgressPayload =
  | { rid: number; event: "Started"; data: { contentLength: number | null } }
  | { rid: number; event: "Progress"; data: { chunkLength: number } }
  | { rid: number; event: "Finished" };

/** Events the native side sends: `deep-link` carries one link. */
export interface BridgeEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type UnlistenFn = () => Promise<void>;

/**
 * `bytes`: the answer's blobs of 64 KiB or more come back as bytes
 * (`{ $b64: Uint8Array }`) rather than base64, by the program's own scheme; a
 * page that is not the program's own gets base64 as ever.
 */
export interface InvokeOptions {
  bytes?: boolean;
}

export interface DesktopBridge {
  invoke<C extends keyof Commands>(cmd: C, args?: Commands[C]["args"], options?: InvokeOptions): Promise<Commands[C]["result"]>;
  invoke<T = unknown>(cmd: FacilityCommand, args?: Record<string, unknown>): Promise<T>;
  /** Starts listening; the promise gives the function that stops it. */
  listen<T = unknown>(event: string, callback: (event: BridgeEvent<T>) => void): Promise<UnlistenFn>;
}

/** The event the page listens to when it wants a say before the window closes. */
export type CloseRequestedEvent = "close-requested";

declare global {
  interface Window {
    readonly __OMBRAIL__?: DesktopBridge;
  }
}
