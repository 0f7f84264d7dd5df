import { SlashMenu, slashOptionId } from '@ombrail/ui';
import type { Editor } from '@tiptap/core';
import { useId, useLayoutEffect, useSyncExternalStore } from 'react';
import { CaretPop } from './CaretPop';
import { MentionMenu, mentionOptionId } from './MentionMenu';
import type { MentionController, SlashController } from './menus';

/**
 * The "/" and entity lists: the only part that renders while typing, and
 * only while a list is open. The focus stays in the text, which points at
 * the active option.
 */
export function ScenePopovers({ editor, slash, mention }: { editor: Editor | null; slash: SlashController; mention: MentionController }) {
  const slashState = useSyncExternalStore(slash.subscribe, slash.getState);
  const mentionState = useSyncExternalStore(mention.subscribe, mention.getState);
  const slashId = useId();
  const mentionId = useId();
  const showSlash = slashState.open && !slashState.hidden;

  useLayoutEffect(() => {
    if (!editor || editor.isDestroyed) return;
    const dom = editor.view.dom;
    let target: [string, string] | null = null;
    if (mentionState.open && mentionState.items.length > 0) target = [mentionId, mentionOptionId(mentionId, mentionState.active)];
    else if (showSlash && slashState.items.length > 0) target = [slashId, slashOptionId(slashId, slashState.active)];
    if (target) {
      dom.setAttribute('aria-controls', target[0]);
      dom.setAttribute('aria-activedescendant', target[1]);
    } else {
      dom.removeAttribute('aria-controls');
      dom.removeAttribute('aria-activedescendant');
    }
  }, [editor, mentionState, slashState, showSlash, slashId, mentionId]);

  return (
    <>
      {showSlash && (
        <CaretPop editor={editor} rect={slashState.rect}>
          <SlashMenu
            id={slashId}
            items={slashState.items.map((item) => item.id)}
            active={slashState.active}
            onSelect={slash.select}
            onActiveChange={slash.setActive}
          />
        </CaretPop>
      )}
      {mentionState.open && (
        <CaretPop editor={editor} rect={mentionState.rect}>
          <MentionMenu
            id={mentionId}
            items={mentionState.items}
            active={mentionState.active}
            loading={mentionState.loading}
            onSelect={mention.select}
            onActiveChange={mention.setActive}
          />
        </CaretPop>
      )}
    </>
  );
}
