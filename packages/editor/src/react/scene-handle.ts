import type { Editor } from '@tiptap/core';
import { useImperativeHandle, useRef, type Ref, type RefObject } from 'react';
import { addThreadOnSelection } from '../extensions/comments';
import { startMention } from '../extensions/entity-mention';
import type { ParagraphStyle } from '../extensions/paragraph-style';
import { collectChanges, textWithoutDeletions } from '../extensions/track-changes';
import { UNAVAILABLE_COMMANDS, currentParagraphStyle, runDirect } from './commands';
import { caretRect } from './CaretPop';
import { BLOCK_SEPARATOR } from './hooks';
import type { Rect } from './menus';
import { RIGHTS, type Rights } from './rights';
import type { SceneEditorHandle } from './scene-types';
import type { Live } from './use-scene-instance';

export interface SceneHandleOptions {
  /** The open editor, or null while there is none. */
  current: () => Editor | null;
  live: RefObject<Live>;
  openStyleMenu: (menu: { rect: Rect | null; value: ParagraphStyle }) => void;
  openFootnote: () => void;
}

/** What a screen may ask of the editor, each within the rights of the text mode. */
export function sceneHandle({ current, live, openStyleMenu, openFootnote }: SceneHandleOptions): SceneEditorHandle {
  const can = (right: keyof Rights) => RIGHTS[live.current.mode][right];
  const handle: SceneEditorHandle = {
    run(command) {
      const instance = current();
      if (!instance || !can('edit') || command === 'comment' || UNAVAILABLE_COMMANDS.includes(command)) return;
      if (command === 'paragraphStyle') {
        openStyleMenu({ rect: caretRect(instance), value: currentParagraphStyle(instance) });
      } else if (command === 'footnote') {
        openFootnote();
      } else if (command === 'link') {
        handle.insertMention();
      } else {
        runDirect(instance, command);
      }
    },
    focus() {
      current()?.commands.focus();
    },
    text() {
      const instance = current();
      return instance ? textWithoutDeletions(instance, BLOCK_SEPARATOR) : '';
    },
    setParagraphStyle(style) {
      const instance = current();
      if (instance && can('edit')) instance.chain().focus().setParagraphStyle(style).run();
    },
    addThread(kind, text, mentions) {
      const instance = current();
      if (!instance || !can('comment')) return null;
      return addThreadOnSelection(instance.state, live.current.comments, { kind, text, author: live.current.author, mentions });
    },
    acceptChange(id) {
      if (can('review')) current()?.commands.resolveChanges(true, [id]);
    },
    rejectChange(id) {
      if (can('review')) current()?.commands.resolveChanges(false, [id]);
    },
    acceptAll() {
      if (can('review')) current()?.commands.resolveChanges(true);
    },
    rejectAll() {
      if (can('review')) current()?.commands.resolveChanges(false);
    },
    changes() {
      const instance = current();
      return instance ? collectChanges(instance.state.doc) : [];
    },
    insertMention() {
      const instance = current();
      if (instance && can('edit') && live.current.entities !== undefined) startMention(instance);
    },
    blockIndex() {
      const instance = current();
      return instance ? instance.state.selection.$from.index(0) : -1;
    },
  };
  return handle;
}

/** Hands `ref` stable methods that always call the latest render's `handle`. */
export function useStableHandle(ref: Ref<SceneEditorHandle> | undefined, handle: SceneEditorHandle) {
  const handleRef = useRef(handle);
  handleRef.current = handle;
  useImperativeHandle(ref, () => {
    const stable = {} as SceneEditorHandle;
    for (const name of Object.keys(handle) as (keyof SceneEditorHandle)[]) {
      (stable as unknown as Record<string, unknown>)[name] = (...args: unknown[]) =>
        (handleRef.current[name] as (...a: unknown[]) => unknown)(...args);
    }
    return stable;
  }, []);
}
