import type { SuggestionKeyDownProps, SuggestionProps } from '@tiptap/suggestion';
import type { MentionItem, MentionMenuRenderer } from '../extensions/entity-mention';
import type { SlashItem, SlashMenu, SlashSelection } from '../extensions/slash';

export interface Rect {
  top: number;
  left: number;
  bottom: number;
}

export interface MenuState<T> {
  open: boolean;
  items: readonly T[];
  active: number;
  /** Screen rectangle of the trigger, or none without layout. */
  rect: Rect | null;
}

export interface MentionMenuState extends MenuState<MentionItem> {
  /** The search has not answered yet. */
  loading: boolean;
}

/** A small store read by the component; its renderer is handed to the suggestion utility. */
export interface MenuController<S, Renderer> {
  subscribe(listener: () => void): () => void;
  getState(): S;
  setActive(index: number): void;
  select(index: number): void;
  renderer: Renderer;
}

function rectOf(clientRect: (() => DOMRect | null) | null | undefined): Rect | null {
  const rect = clientRect?.();
  if (!rect || (rect.width === 0 && rect.height === 0 && rect.top === 0 && rect.left === 0)) return null;
  return { top: rect.top, left: rect.left, bottom: rect.bottom };
}

type Props<I, S> = SuggestionProps<I, S>;

/** The store and key handling shared by the "/" and entity lists. */
function createStore<I, Sel, S extends MenuState<I>>(
  closed: S,
  fromProps: (props: Props<I, Sel>, previous: S, opening: boolean) => S,
  toSelection: (item: I, props: Props<I, Sel>) => boolean,
  enterKeys: readonly string[],
) {
  let state = closed;
  let props: Props<I, Sel> | null = null;
  const listeners = new Set<() => void>();
  const set = (next: S) => {
    state = next;
    listeners.forEach((listener) => listener());
  };
  const setActive = (index: number) => {
    const count = state.items.length;
    if (!state.open || count === 0) return;
    set({ ...state, active: ((index % count) + count) % count });
  };
  const select = (index: number) => {
    const item = state.items[index];
    if (state.open && props && item !== undefined) toSelection(item, props);
  };
  const renderer = () => ({
    onStart: (next: Props<I, Sel>) => {
      props = next;
      set(fromProps(next, state, true));
    },
    onUpdate: (next: Props<I, Sel>) => {
      props = next;
      set(fromProps(next, state, false));
    },
    onKeyDown: ({ event }: SuggestionKeyDownProps) => {
      if (!state.open || state.items.length === 0) return false;
      if (event.key === 'ArrowDown') setActive(state.active + 1);
      else if (event.key === 'ArrowUp') setActive(state.active - 1);
      else if (enterKeys.includes(event.key)) select(state.active);
      else return false;
      return true;
    },
    onExit: () => {
      props = null;
      set(closed);
    },
  });
  return {
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    getState: () => state,
    setActive,
    select,
    renderer,
    /** The live suggestion's props, while it is open. */
    props: () => props,
    set,
  };
}

const clampActive = (active: number, count: number) => Math.max(0, Math.min(active, count - 1));

export interface SlashController extends MenuController<MenuState<SlashItem> & { hidden: boolean }, SlashMenu> {
  /** Whether the "/" suggestion is still open. */
  isOpen(): boolean;
  /** Runs the footnote item with its text (none: only erases "/query"), while the suggestion is open. */
  completeFootnote(text: string | null): boolean;
}

/**
 * The "/" list. Choosing the footnote asks `askFootnote` for its text: the
 * list hides while the dialog is open, and the dialog's end completes it.
 */
export function createSlashController(askFootnote: () => void): SlashController {
  type S = MenuState<SlashItem> & { hidden: boolean };
  const closed: S = { open: false, items: [], active: 0, rect: null, hidden: false };
  const store = createStore<SlashItem, SlashSelection, S>(
    closed,
    (props, previous, opening) => ({
      open: true,
      items: props.items,
      active: opening ? 0 : clampActive(previous.active, props.items.length),
      rect: rectOf(props.clientRect),
      hidden: opening ? false : previous.hidden,
    }),
    (item, props) => {
      if (item.id === 'footnote') {
        store.set({ ...store.getState(), hidden: true });
        askFootnote();
        return true;
      }
      props.command({ id: item.id });
      return true;
    },
    ['Enter'],
  );
  return {
    subscribe: store.subscribe,
    getState: store.getState,
    setActive: store.setActive,
    select: store.select,
    renderer: store.renderer,
    isOpen: () => store.props() !== null,
    completeFootnote(text) {
      const props = store.props();
      if (!props) return false;
      props.command({ id: 'footnote', text: text ?? '' });
      return true;
    },
  };
}

export type MentionController = MenuController<MentionMenuState, MentionMenuRenderer>;

/** The "@" and "[[" list of entities. */
export function createMentionController(): MentionController {
  const closed: MentionMenuState = { open: false, items: [], active: 0, rect: null, loading: false };
  const store = createStore<MentionItem, MentionItem, MentionMenuState>(
    closed,
    (props, previous, opening) => ({
      open: true,
      items: props.items,
      active: opening ? 0 : clampActive(previous.active, props.items.length),
      rect: rectOf(props.clientRect),
      loading: (props as { loading?: boolean }).loading === true,
    }),
    (item, props) => {
      props.command(item);
      return true;
    },
    ['Enter', 'Tab'],
  );
  return { subscribe: store.subscribe, getState: store.getState, setActive: store.setActive, select: store.select, renderer: store.renderer };
}
