// Collaborators' carets: the binding's cursor plug-in draws where other
// members stand, from a filtered view of the document's awareness, and our
// idle tracker fades those who have not moved for a while.
import { PRESENCE_COLORS, type AwarenessUser, type PresenceColor } from '@ombrail/core';
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { yCursorPlugin, yCursorPluginKey } from '@tiptap/y-tiptap';
import type { Awareness } from 'y-protocols/awareness';
import type { CollabCaretOptions } from './options';
import { isResolvable } from './relative-position';

export const CARET_IDLE_MS = 30_000;
export const CARET_NAME_LENGTH = 60;
/** The cursor plug-in accepts only a hexadecimal colour; the tone is carried beside it. */
export const NEUTRAL_CARET_COLOR = '#000000';

export const caretIdleKey = new PluginKey('ombrailCaretIdle');
export const COLLAB_CARET_KEYS: readonly PluginKey[] = [yCursorPluginKey, caretIdleKey];

const isPresenceColor = (value: unknown): value is PresenceColor =>
  typeof value === 'string' && (PRESENCE_COLORS as readonly string[]).includes(value);

/**
 * The identity of a remote awareness state, or null. Identities come from
 * the server and are shown as received; the cut is a display guard.
 */
export function remoteUser(state: unknown): AwarenessUser | null {
  if (state === null || typeof state !== 'object') return null;
  const user = (state as { user?: unknown }).user;
  if (user === null || typeof user !== 'object') return null;
  const { id, name, color } = user as { id?: unknown; name?: unknown; color?: unknown };
  if (typeof id !== 'string' || id === '' || typeof name !== 'string' || !isPresenceColor(color)) return null;
  const shown = Array.from(name.trim()).slice(0, CARET_NAME_LENGTH).join('');
  return shown === '' ? null : { id, name: shown, color };
}

// A cursor the plug-in cannot resolve would make it throw inside a
// transaction, which breaks typing: such a state is left out.
function hasUsableCursor(awareness: Awareness, state: Record<string, unknown>): boolean {
  const cursor = state.cursor;
  if (cursor === null || cursor === undefined) return true;
  if (typeof cursor !== 'object') return false;
  const { anchor, head } = cursor as { anchor?: unknown; head?: unknown };
  return isResolvable(awareness.doc, anchor) && isResolvable(awareness.doc, head);
}

type AwarenessChanges = { added: number[]; updated: number[]; removed: number[] };

/** Whether an awareness change touches another client than the local one. */
export function touchesOthers(awareness: Awareness, { added, updated, removed }: AwarenessChanges): boolean {
  const local = awareness.clientID;
  return added.some((id) => id !== local) || updated.some((id) => id !== local) || removed.some((id) => id !== local);
}

/**
 * What the cursor plug-in sees of the awareness: only remote states with a
 * valid identity and a usable cursor, their colour neutral and the presence
 * colour beside it as the tone. It offers the field setter but no
 * `setLocalState`, so the plug-in publishes the `cursor` field alone. The
 * writer's own caret is never drawn, so a change of the local state alone is
 * not passed on: the plug-in would answer every key with a second
 * transaction redrawing the same carets.
 */
export function filteredAwareness(awareness: Awareness): Awareness {
  const passed = new Map<(...args: never[]) => void, (...args: never[]) => void>();
  const view = {
    get clientID() {
      return awareness.clientID;
    },
    get doc() {
      return awareness.doc;
    },
    getLocalState: () => awareness.getLocalState(),
    setLocalStateField: (field: string, value: unknown) => awareness.setLocalStateField(field, value),
    getStates: () => {
      const states = new Map<number, Record<string, unknown>>();
      awareness.getStates().forEach((state, clientId) => {
        if (clientId === awareness.clientID) return;
        const user = remoteUser(state);
        if (!user || !hasUsableCursor(awareness, state)) return;
        states.set(clientId, { ...state, user: { ...user, color: NEUTRAL_CARET_COLOR, tone: user.color } });
      });
      return states;
    },
    on: (name: string, listener: (...args: never[]) => void) => {
      const forward =
        name === 'change'
          ? (((changes: AwarenessChanges, origin: unknown) => {
              if (touchesOthers(awareness, changes)) (listener as (c: AwarenessChanges, o: unknown) => void)(changes, origin);
            }) as (...args: never[]) => void)
          : listener;
      passed.set(listener, forward);
      awareness.on(name as 'change', forward as never);
    },
    off: (name: string, listener: (...args: never[]) => void) => {
      awareness.off(name as 'change', (passed.get(listener) ?? listener) as never);
      passed.delete(listener);
    },
  };
  return view as unknown as Awareness;
}

/** Last moves of the remote clients of one installation. */
class IdleClock {
  private readonly lastMove = new Map<number, number>();
  constructor(
    readonly idleMs: number,
    readonly now: () => number,
  ) {}

  moved(clientId: number): void {
    this.lastMove.set(clientId, this.now());
  }

  forget(clientId: number): void {
    this.lastMove.delete(clientId);
  }

  // A client never seen counts as just moved.
  isIdle(clientId: number): boolean {
    const last = this.lastMove.get(clientId);
    return last !== undefined && this.now() - last >= this.idleMs;
  }

  /** Milliseconds until the next remembered client turns idle, or null. */
  nextChange(): number | null {
    const now = this.now();
    let next: number | null = null;
    for (const last of this.lastMove.values()) {
      const wait = last + this.idleMs - now;
      if (wait > 0 && (next === null || wait < next)) next = wait;
    }
    return next;
  }
}

interface CaretUser {
  name: string;
  tone: PresenceColor;
}

function caretElement(user: CaretUser, clientId: number, label: (name: string) => string, idle: boolean): HTMLElement {
  const caret = document.createElement('span');
  caret.className = idle ? 'om-pcursor om-pcursor--idle' : 'om-pcursor';
  caret.style.setProperty('--pc', `var(--${user.tone})`);
  caret.setAttribute('role', 'img');
  caret.setAttribute('aria-label', label(user.name));
  caret.setAttribute('contenteditable', 'false');
  caret.setAttribute('data-client', String(clientId));
  const bar = document.createElement('i');
  bar.setAttribute('aria-hidden', 'true');
  const tag = document.createElement('span');
  tag.textContent = user.name.split(/\s+/)[0] ?? '';
  caret.append(bar, tag);
  return caret;
}

function idlePlugin(awareness: Awareness, clock: IdleClock): Plugin {
  return new Plugin({
    key: caretIdleKey,
    view: (view) => {
      let timer: ReturnType<typeof setTimeout> | undefined;
      awareness.getStates().forEach((_state, clientId) => {
        if (clientId !== awareness.clientID) clock.moved(clientId);
      });
      const refresh = () => {
        clearTimeout(timer);
        timer = undefined;
        view.dom.querySelectorAll<HTMLElement>('.om-pcursor[data-client]').forEach((caret) => {
          caret.classList.toggle('om-pcursor--idle', clock.isIdle(Number(caret.dataset.client)));
        });
        const wait = clock.nextChange();
        if (wait !== null) timer = setTimeout(refresh, wait);
      };
      const onChange = (changes: AwarenessChanges) => {
        // The writer's own caret moves with every key and is never drawn here.
        if (!touchesOthers(awareness, changes)) return;
        const { added, updated, removed } = changes;
        for (const id of [...added, ...updated]) if (id !== awareness.clientID) clock.moved(id);
        for (const id of removed) clock.forget(id);
        refresh();
      };
      awareness.on('change', onChange);
      refresh();
      return {
        destroy: () => {
          awareness.off('change', onChange);
          clearTimeout(timer);
        },
      };
    },
  });
}

/** The two caret plug-ins for an awareness, or none; installable on an open editor. */
export function collabCaretPlugins(options: CollabCaretOptions): Plugin[] {
  const { awareness, label } = options;
  if (!awareness) return [];
  const clock = new IdleClock(options.idleMs ?? CARET_IDLE_MS, options.now ?? Date.now);
  const cursors = yCursorPlugin(
    filteredAwareness(awareness),
    {
      cursorBuilder: (user, clientId) =>
        caretElement(user as unknown as CaretUser, clientId, label, clock.isIdle(clientId)),
      selectionBuilder: (user) => ({
        class: 'om-presence-sel',
        style: `--pc: var(--${(user as unknown as CaretUser).tone})`,
      }),
    },
    'cursor',
  );
  return [cursors, idlePlugin(awareness, clock)];
}

export const CollabCaret = Extension.create<CollabCaretOptions>({
  name: 'ombrailCollabCaret',

  addOptions() {
    return { awareness: null, label: (name: string) => name };
  },

  addProseMirrorPlugins() {
    return collabCaretPlugins(this.options);
  },
});
