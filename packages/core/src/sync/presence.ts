// Presence of members on an open project: heartbeats carry the local
// caret of the open scene as an awareness update, and the server's answer
// brings the other devices' states. Another device's declared identity is
// never trusted: the server's member record replaces it.
import * as Y from 'yjs';
import { Awareness, applyAwarenessUpdate, encodeAwarenessUpdate, removeAwarenessStates } from 'y-protocols/awareness';
import { CodedError, fail } from '../shared/errors';
import { PRESENCE_REMOTE_ORIGIN } from '../ids/origins';
import { bytesToBase64 } from '../shared/base64';
import { isRecord } from '../shared/readers';
import type { CollabRole } from './types';

export const PRESENCE_HEARTBEAT_MS = 10_000;
export const PRESENCE_ACTIVE_HEARTBEAT_MS = 2_000;
export const PRESENCE_WARMUP_MS = 30_000;
export const ACTIVE_POLL_MS = 2_000;
export const ACTIVE_PUSH_DELAY_MS = 400;
export const PRESENCE_TTL_MS = 30_000;
export const PRESENCE_STATE_MAX_BYTES = 8_192;

export const PRESENCE_COLORS = ['presence-1', 'presence-2', 'presence-3'] as const;
export type PresenceColor = (typeof PRESENCE_COLORS)[number];

export interface AwarenessUser {
  id: string;
  name: string;
  color: PresenceColor;
}

export interface AwarenessState {
  user: AwarenessUser;
  cursor?: { anchor: unknown; head: unknown } | null;
}

export interface MemberBrief {
  id: string;
  name: string;
  role: CollabRole;
  color: PresenceColor;
}

export interface PresenceHeartbeat {
  docName: string | null;
  /** Base64 of the local awareness update, or null. */
  awareness: string | null;
  typing: boolean;
}

export interface PresenceEntry {
  user: MemberBrief;
  deviceId: string;
  docName: string | null;
  awareness: Uint8Array | null;
  typing: boolean;
  lastSeenAt: number;
}

export interface PresenceSessionOptions {
  projectId: string;
  self: AwarenessUser;
}

export interface PresenceSession {
  awarenessFor(docName: string, doc: Y.Doc): Awareness;
  setActiveDoc(docName: string | null): void;
  noteTyping(): void;
  heartbeat(): PresenceHeartbeat;
  applyRemote(entries: readonly PresenceEntry[]): void;
  others(): PresenceEntry[];
  isActive(): boolean;
  subscribe(listener: () => void): () => void;
  destroy(): void;
}

export interface AwarenessEntry {
  clientID: number;
  clock: number;
  state: unknown;
}

/** The only error code of collaboration. */
export type CollabErrorCode = 'edition_too_large';

export function collabError(code: CollabErrorCode): CodedError<CollabErrorCode> {
  return new CodedError(code);
}

/** The member's colour by arrival rank in the project (0 is the owner). */
export function presenceColorFor(rank: number): PresenceColor {
  const index = ((Math.trunc(rank) % 3) + 3) % 3;
  return PRESENCE_COLORS[Number.isFinite(index) ? index : 0]!;
}

// ---- Awareness update bytes ----

const MAX_VARINT_BYTES = 8;

class Reader {
  private offset = 0;
  constructor(private readonly bytes: Uint8Array) {}

  varUint(): number {
    let value = 0;
    let scale = 1;
    for (let i = 0; i < MAX_VARINT_BYTES; i++) {
      if (this.offset >= this.bytes.length) fail('invalid_awareness');
      const byte = this.bytes[this.offset++]!;
      value += (byte & 0x7f) * scale;
      if ((byte & 0x80) === 0) return value;
      scale *= 128;
    }
    return fail('invalid_awareness');
  }

  string(): string {
    const length = this.varUint();
    if (length > this.bytes.length - this.offset) fail('invalid_awareness');
    const slice = this.bytes.subarray(this.offset, this.offset + length);
    this.offset += length;
    return new TextDecoder('utf-8', { fatal: true }).decode(slice);
  }
}

export function decodeAwarenessUpdate(bytes: Uint8Array): AwarenessEntry[] {
  const reader = new Reader(bytes);
  const count = reader.varUint();
  const entries: AwarenessEntry[] = [];
  for (let i = 0; i < count; i++) {
    const clientID = reader.varUint();
    const clock = reader.varUint();
    entries.push({ clientID, clock, state: JSON.parse(reader.string()) });
  }
  return entries;
}

function writeVarUint(out: number[], value: number): void {
  let rest = value;
  while (rest >= 0x80) {
    out.push((rest % 0x80) | 0x80);
    rest = Math.floor(rest / 0x80);
  }
  out.push(rest);
}

export function encodeAwarenessEntries(entries: readonly AwarenessEntry[]): Uint8Array {
  const out: number[] = [];
  writeVarUint(out, entries.length);
  const encoder = new TextEncoder();
  for (const entry of entries) {
    writeVarUint(out, entry.clientID);
    writeVarUint(out, entry.clock);
    const text = encoder.encode(JSON.stringify(entry.state));
    writeVarUint(out, text.length);
    for (const byte of text) out.push(byte);
  }
  return Uint8Array.from(out);
}

// ---- Remote states ----

function isIdJson(value: unknown): boolean {
  return isRecord(value) && Number.isSafeInteger(value.client) && (value.client as number) >= 0 && Number.isSafeInteger(value.clock) && (value.clock as number) >= 0;
}

/** Whether a value is the JSON of a Yjs relative position the editor can resolve without throwing. */
function isRelativePositionJson(value: unknown): boolean {
  if (!isRecord(value)) return false;
  const { type, tname, item, assoc } = value;
  if (type != null && !isIdJson(type)) return false;
  if (tname != null && typeof tname !== 'string') return false;
  if (item != null && !isIdJson(item)) return false;
  if (assoc != null && !Number.isInteger(assoc)) return false;
  return type != null || tname != null || item != null;
}

/** A cursor the editor can draw, or null: a malformed one would throw when resolved. */
function trustedCursor(cursor: unknown): AwarenessState['cursor'] {
  if (!isRecord(cursor)) return null;
  return isRelativePositionJson(cursor.anchor) && isRelativePositionJson(cursor.head) ? { anchor: cursor.anchor, head: cursor.head } : null;
}

interface TrackedScene {
  doc: Y.Doc;
  awareness: Awareness;
  /** Remote client id to the device key that holds it. */
  holders: Map<number, string>;
}

export function createPresenceSession(options: PresenceSessionOptions): PresenceSession {
  const { self } = options;
  const scenes = new Map<string, TrackedScene>();
  const listeners = new Set<() => void>();
  let active: string | null = null;
  let typing = false;
  let last: PresenceEntry[] = [];

  const localState = (): AwarenessState => ({ user: { ...self } });
  const notify = () => {
    for (const listener of [...listeners]) listener();
  };

  function trustedStates(scene: TrackedScene, entry: PresenceEntry): AwarenessEntry[] {
    let decoded: AwarenessEntry[];
    try {
      decoded = decodeAwarenessUpdate(entry.awareness!);
    } catch {
      // A peer’s unreadable presence shows nobody; the others still show.
      return [];
    }
    const device = `${entry.user.id}/${entry.deviceId}`;
    const kept: AwarenessEntry[] = [];
    for (const item of decoded) {
      if (item.clientID === scene.awareness.clientID) continue;
      const holder = scene.holders.get(item.clientID);
      if (holder !== undefined && holder !== device) continue;
      let state: unknown = null;
      if (item.state !== null) {
        if (!isRecord(item.state) || !isRecord(item.state.user) || item.state.user.id !== entry.user.id) continue;
        const { id, name, color } = entry.user;
        state = { ...item.state, user: { id, name, color }, ...('cursor' in item.state ? { cursor: trustedCursor(item.state.cursor) } : {}) };
      }
      scene.holders.set(item.clientID, device);
      kept.push({ clientID: item.clientID, clock: item.clock, state });
    }
    return kept;
  }

  return {
    awarenessFor(docName, doc) {
      const tracked = scenes.get(docName);
      if (tracked?.doc === doc) return tracked.awareness;
      tracked?.awareness.destroy();
      const awareness = new Awareness(doc);
      awareness.setLocalState(active === null || active === docName ? localState() : null);
      scenes.set(docName, { doc, awareness, holders: new Map() });
      return awareness;
    },

    setActiveDoc(docName) {
      active = docName;
      for (const [name, scene] of scenes) {
        if (name !== docName) {
          if (scene.awareness.getLocalState() !== null) scene.awareness.setLocalState(null);
        } else if (scene.awareness.getLocalState() === null) {
          scene.awareness.setLocalState(localState());
        }
      }
      notify();
    },

    noteTyping() {
      typing = true;
    },

    heartbeat() {
      const wasTyping = typing;
      typing = false;
      const scene = active === null ? undefined : scenes.get(active);
      let awareness: string | null = null;
      if (scene) {
        const update = encodeAwarenessUpdate(scene.awareness, [scene.awareness.clientID]);
        // An oversized state is dropped, not cut: the member still shows, without a caret.
        if (update.byteLength <= PRESENCE_STATE_MAX_BYTES) awareness = bytesToBase64(update);
      }
      return { docName: active, awareness, typing: wasTyping };
    },

    applyRemote(entries) {
      last = entries.map((entry) => ({ ...entry, user: { ...entry.user } }));
      const present = new Map<string, Set<number>>();
      for (const entry of entries) {
        const scene = entry.docName === null ? undefined : scenes.get(entry.docName);
        if (!scene || !entry.awareness) continue;
        const kept = trustedStates(scene, entry);
        const ids = present.get(entry.docName!) ?? new Set<number>();
        present.set(entry.docName!, ids);
        for (const item of kept) ids.add(item.clientID);
        if (kept.length > 0) applyAwarenessUpdate(scene.awareness, encodeAwarenessEntries(kept), PRESENCE_REMOTE_ORIGIN);
      }
      for (const [name, scene] of scenes) {
        const ids = present.get(name);
        const gone = [...scene.holders.keys()].filter((clientID) => !ids?.has(clientID));
        if (gone.length === 0) continue;
        removeAwarenessStates(scene.awareness, gone, PRESENCE_REMOTE_ORIGIN);
        for (const clientID of gone) {
          scene.holders.delete(clientID);
          // Forgotten, so a device that comes back with the same clock shows again at once.
          scene.awareness.meta.delete(clientID);
        }
      }
      notify();
    },

    others() {
      return last.map((entry) => ({ ...entry, user: { ...entry.user } }));
    },

    isActive() {
      return last.some((entry) => entry.user.id !== self.id);
    },

    subscribe(listener) {
      const own = () => listener();
      listeners.add(own);
      return () => {
        listeners.delete(own);
      };
    },

    destroy() {
      listeners.clear();
      for (const scene of scenes.values()) scene.awareness.destroy();
      scenes.clear();
      last = [];
    },
  };
}
