import type { CommentsDoc } from '@ombrail/core';
import type { Editor } from '@tiptap/core';
import { useEffect } from 'react';
import { refreshHighlights } from '../extensions/comments';

/**
 * Keeps the comment highlights current: rebuilt at once when the editor, the
 * threads or the active thread change, and after every change of the threads
 * from any device.
 */
export function useCommentHighlights(
  editor: Editor | null | undefined,
  comments: CommentsDoc | null | undefined,
  activeThreadId: string | null | undefined,
): void {
  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    const refresh = () => {
      if (!editor.isDestroyed) refreshHighlights(editor.view);
    };
    refresh();
    return comments?.observe(refresh);
  }, [editor, comments, activeThreadId]);
}
