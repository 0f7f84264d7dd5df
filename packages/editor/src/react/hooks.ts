import { countWords } from '@ombrail/core';
import type { EditorCommand } from '@ombrail/ui';
import { getTextSerializersFromSchema, type Editor } from '@tiptap/core';
import { ySyncPluginKey } from '@tiptap/y-tiptap';
import type { Node as PmNode } from '@tiptap/pm/model';
import type { EditorState, Transaction } from '@tiptap/pm/state';
import { useEffect, useRef } from 'react';
import { mentionIds } from '../extensions/entity-mention';
import type { ParagraphStyle } from '../extensions/paragraph-style';
import { docTextWithoutDeletions, type TextSerializers } from '../extensions/track-changes';
import { activeCommands, currentParagraphStyle, sameCommands, sameToolbarContext } from './commands';
import { COUNTS_INTERVAL, LOCAL_EDIT_INTERVAL, MENTIONS_INTERVAL, createThrottle, type Throttle } from './timing';

/** Blocks of a scene's text are separated by a blank line. */
export const BLOCK_SEPARATOR = '\n\n';

export interface SceneCounts {
  /** Words of the text without struck deletions. */
  scene: number;
  /** Words of the selection as shown; 0 without one. */
  selection: number;
}

function useLatest<T>(value: T) {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}

/**
 * Ends a throttle with its editor: a pending run is performed while the text
 * can still be read (editor destroyed, page hidden, unmount), dropped once it
 * cannot.
 */
function bindThrottle(editor: Editor, throttle: Throttle): () => void {
  const flush = () => (editor.isDestroyed ? throttle.cancel() : throttle.flush());
  const onDestroy = () => throttle.flush();
  editor.on('destroy', onDestroy);
  window.addEventListener('pagehide', flush);
  return () => {
    editor.off('destroy', onDestroy);
    window.removeEventListener('pagehide', flush);
    flush();
  };
}

/**
 * The words of a text without struck deletions, counted block by block.
 * Blocks are joined by a blank line, where no word goes on, so the text's
 * count is the sum of its blocks'; and a block the writer did not touch is
 * the same node as before, whose count is kept: a count while typing reads
 * one block, not the whole scene.
 */
export function createWordCounter(): (doc: PmNode) => number {
  const byBlock = new WeakMap<PmNode, number>();
  let serializers: TextSerializers | null = null;
  return (doc) => {
    serializers ??= getTextSerializersFromSchema(doc.type.schema);
    let total = 0;
    doc.forEach((block) => {
      let words = byBlock.get(block);
      if (words === undefined) {
        words = countWords(docTextWithoutDeletions(doc.type.create(null, block), BLOCK_SEPARATOR, serializers!));
        byBlock.set(block, words);
      }
      total += words;
    });
    return total;
  };
}

/** The scene's and the selection's words, at idle moments and at most every 300 ms. */
export function useSceneCounts(editor: Editor | null, onCounts: ((counts: SceneCounts) => void) | undefined): void {
  const report = useLatest(onCounts);
  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    let scene: number | null = null;
    let last: SceneCounts | null = null;
    const sceneWords = createWordCounter();
    const throttle = createThrottle(() => {
      if (editor.isDestroyed) return;
      scene ??= sceneWords(editor.state.doc);
      const { from, to, empty } = editor.state.selection;
      const selection = empty ? 0 : countWords(editor.state.doc.textBetween(from, to, BLOCK_SEPARATOR, ' '));
      if (last && last.scene === scene && last.selection === selection) return;
      last = { scene, selection };
      report.current?.(last);
    }, COUNTS_INTERVAL);
    const onTransaction = ({ transaction }: { transaction: Transaction }) => {
      if (transaction.docChanged) scene = null;
      if (transaction.docChanged || transaction.selectionSet) throttle.schedule();
    };
    editor.on('transaction', onTransaction);
    throttle.schedule();
    const unbind = bindThrottle(editor, throttle);
    return () => {
      editor.off('transaction', onTransaction);
      unbind();
    };
  }, [editor, report]);
}

/** The entities mentioned in the text, reported after changes, at most every 2 s. */
export function useMentionsEmitter(editor: Editor | null, onMentions: ((ids: string[]) => void) | undefined): void {
  const report = useLatest(onMentions);
  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    let last = mentionIds(editor.state.doc);
    const throttle = createThrottle(() => {
      if (editor.isDestroyed) return;
      const ids = mentionIds(editor.state.doc);
      if (ids.length === last.length && ids.every((id, index) => id === last[index])) return;
      last = ids;
      report.current?.(ids);
    }, MENTIONS_INTERVAL);
    const onTransaction = ({ transaction }: { transaction: Transaction }) => {
      if (transaction.docChanged) throttle.schedule();
    };
    editor.on('transaction', onTransaction);
    const unbind = bindThrottle(editor, throttle);
    return () => {
      editor.off('transaction', onTransaction);
      unbind();
    };
  }, [editor, report]);
}

/**
 * Reports the writer's own changes, at most every 250 ms: changes from
 * another device or from the replicated undo history do not count.
 */
export function useLocalEdits(editor: Editor | null, onLocalEdit: (() => void) | undefined): void {
  const report = useLatest(onLocalEdit);
  const wanted = onLocalEdit !== undefined;
  useEffect(() => {
    if (!editor || editor.isDestroyed || !wanted) return;
    let lastCall = -Infinity;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const call = () => {
      timer = undefined;
      lastCall = Date.now();
      report.current?.();
    };
    const onTransaction = ({ transaction }: { transaction: Transaction }) => {
      if (!transaction.docChanged || transaction.getMeta(ySyncPluginKey) !== undefined || timer !== undefined) return;
      const wait = lastCall + LOCAL_EDIT_INTERVAL - Date.now();
      if (wait <= 0) call();
      else timer = setTimeout(call, wait);
    };
    editor.on('transaction', onTransaction);
    return () => {
      editor.off('transaction', onTransaction);
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [editor, wanted, report]);
}

/**
 * The toolbar's state, computed once per frame and reported only when it
 * changes. A transaction that leaves the caret in the same context (a key
 * typed inside a paragraph) cannot change it and asks for no frame.
 */
export function useToolbarState(
  editor: Editor | null,
  onActiveChange: ((commands: EditorCommand[]) => void) | undefined,
  onStyleChange: ((style: ParagraphStyle) => void) | undefined,
): void {
  const reportActive = useLatest(onActiveChange);
  const reportStyle = useLatest(onStyleChange);
  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    let active: EditorCommand[] = [];
    let style: ParagraphStyle = 'normal';
    let frame: number | undefined;
    let computedAt: EditorState | null = null;
    const compute = () => {
      frame = undefined;
      if (editor.isDestroyed) return;
      computedAt = editor.state;
      const nextActive = activeCommands(editor);
      const nextStyle = currentParagraphStyle(editor);
      if (!sameCommands(active, nextActive)) {
        active = nextActive;
        reportActive.current?.(nextActive);
      }
      if (style !== nextStyle) {
        style = nextStyle;
        reportStyle.current?.(nextStyle);
      }
    };
    const onTransaction = () => {
      if (frame !== undefined || (computedAt !== null && sameToolbarContext(computedAt, editor.state))) return;
      frame = requestAnimationFrame(compute);
    };
    editor.on('transaction', onTransaction);
    return () => {
      editor.off('transaction', onTransaction);
      if (frame !== undefined) cancelAnimationFrame(frame);
    };
  }, [editor, reportActive, reportStyle]);
}
