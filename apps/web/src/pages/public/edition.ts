// The reading edition as a visitor's page receives it: content from a third
// party, whose shape is checked before anything is drawn.
import { isApiError } from '@ombrail/api-client';
import { isRecord, textOf, type ReadEdition, type ReadScene } from '@ombrail/core';

export const LIMITS = { name: 60, text: 2000, quote: 200, details: 2000 } as const;
export const REPORT_REASONS = ['spam', 'illegal', 'harassment', 'copyright', 'other'] as const;
export type ReportReason = (typeof REPORT_REASONS)[number];

/** Where a reader's comment is anchored. */
export interface Passage {
  sceneId: string;
  blockIndex: number;
  quote: string;
}


/** The minimal shape of format 1; the other fields are read defensively while drawing. */
export function isReadEdition(value: unknown): value is ReadEdition {
  if (!isRecord(value) || value.format !== 1 || typeof value.title !== 'string' || !Array.isArray(value.chapters)) return false;
  return value.chapters.every(
    (chapter) =>
      isRecord(chapter) &&
      typeof chapter.id === 'string' &&
      Array.isArray(chapter.scenes) &&
      chapter.scenes.every((scene) => isRecord(scene) && typeof scene.id === 'string' && Array.isArray(scene.blocks)),
  );
}

export const chapterAnchor = (chapterId: string): string => `ch-${chapterId}`;

/** The owner published again: the commented passage is no longer in the edition. */
export function isStaleEdition(error: unknown): boolean {
  return isApiError(error) && error.status === 422 && ('scene_id' in error.fields || 'block_index' in error.fields);
}

/** The visible text of a reading block's runs, whatever came. */
function runsText(content: unknown): string {
  return Array.isArray(content) ? content.map((inline) => textOf(isRecord(inline) ? inline.text : undefined)).join('') : '';
}

/** The passage a scene's own button comments: its first block that is not a break. */
export function scenePassage(scene: ReadScene): Passage | null {
  const blocks: unknown[] = Array.isArray(scene.blocks) ? scene.blocks : [];
  const block = blocks.find((item) => isRecord(item) && item.style !== 'separator') as Record<string, unknown> | undefined;
  if (!block) return null;
  const title = textOf(scene.title);
  const quote = (title !== '' ? title : runsText(block.content)).slice(0, LIMITS.quote);
  return { sceneId: scene.id, blockIndex: typeof block.index === 'number' ? block.index : 0, quote };
}

/** The passage a selection makes: within one paragraph of `area`, else none. */
export function selectionPassage(selection: Selection | null, area: Element | null): Passage | null {
  if (!selection || selection.rangeCount === 0 || !area) return null;
  const quote = selection.toString().replace(/\s+/g, ' ').trim();
  if (quote === '') return null;
  const common = selection.getRangeAt(0).commonAncestorContainer;
  const element = common.nodeType === Node.TEXT_NODE ? common.parentElement : (common as Element);
  const block = element?.closest('[data-block]');
  if (!block || !area.contains(block)) return null;
  return { sceneId: block.getAttribute('data-scene') ?? '', blockIndex: Number(block.getAttribute('data-block')), quote: quote.slice(0, LIMITS.quote) };
}
