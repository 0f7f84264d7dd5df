import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { ySyncPluginKey } from '@tiptap/y-tiptap';

export interface TextGuardOptions {
  /** Read at each event: true while the text is locked. */
  isLocked: () => boolean;
}

/** Time after a composition's end before the page is redrawn from the unchanged state. */
export const COMPOSITION_RESYNC_MS = 50;

const REFUSED_INPUT = /^(insert|delete|format|history)/;

export const textGuardKey = new PluginKey('ombrailTextGuard');

/**
 * Locked text: a beta reader selects and comments a text they cannot change.
 * Changes from co-authors (through the binding) keep arriving.
 */
export const TextGuard = Extension.create<TextGuardOptions>({
  name: 'ombrailTextGuard',
  // Its undo and redo keys come before the collaboration extension's, whose
  // undo would change the replicated document without any transaction.
  priority: 1000,

  addOptions() {
    return { isLocked: () => false };
  },

  addKeyboardShortcuts() {
    const locked = () => this.options.isLocked();
    return { 'Mod-z': locked, 'Mod-y': locked, 'Shift-Mod-z': locked };
  },

  addProseMirrorPlugins() {
    const options = this.options;
    const locked = () => options.isLocked();
    const timers = new Set<ReturnType<typeof setTimeout>>();
    return [
      new Plugin({
        key: textGuardKey,
        filterTransaction: (tr) => !tr.docChanged || tr.getMeta(ySyncPluginKey) !== undefined || !locked(),
        props: {
          handleTextInput: locked,
          handlePaste: locked,
          handleDrop: locked,
          handleDOMEvents: {
            beforeinput: (_view, event) => {
              if (!locked() || !REFUSED_INPUT.test((event as InputEvent).inputType ?? '')) return false;
              event.preventDefault();
              return true;
            },
            // The browser writes a composition into the page before the
            // editor can refuse it; the editor settles its own composition
            // handling within 20 ms, then the unchanged state is drawn again.
            compositionend: (view) => {
              if (!locked()) return false;
              const timer = setTimeout(() => {
                timers.delete(timer);
                if (!view.isDestroyed) view.updateState(view.state);
              }, COMPOSITION_RESYNC_MS);
              timers.add(timer);
              return false;
            },
          },
        },
        view: () => ({
          destroy: () => {
            timers.forEach(clearTimeout);
            timers.clear();
          },
        }),
      }),
    ];
  },
});
