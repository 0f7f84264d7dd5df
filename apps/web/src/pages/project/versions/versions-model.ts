// What the versions screens compute from the version runtime's values: the
// compared paragraphs of a word diff, with the words added and removed.
import { countWords, type DiffPart } from '@ombrail/core';
import type { DiffSegment } from '@ombrail/ui';

/** The longest name a version may carry, in characters. */
export const LABEL_MAX = 120;

export interface DiffBlocks {
  /** Paragraphs, each a list of segments; none is empty. */
  blocks: DiffSegment[][];
  added: number;
  removed: number;
}

// Plain texts separate their blocks by a blank line; a single line break stays
// inside its paragraph.
const PARAGRAPH_BREAK = /\n{2,}/;

/** The diff's parts as paragraphs of segments, cut at each blank line. */
export function toDiffBlocks(parts: readonly DiffPart[]): DiffBlocks {
  const blocks: DiffSegment[][] = [[]];
  let added = 0;
  let removed = 0;
  for (const part of parts) {
    if (part.type === 'add') added += countWords(part.text);
    else if (part.type === 'del') removed += countWords(part.text);
    part.text.split(PARAGRAPH_BREAK).forEach((piece, index) => {
      if (index > 0) blocks.push([]);
      if (piece === '') return;
      blocks.at(-1)!.push(part.type === 'same' ? [piece] : [piece, part.type]);
    });
  }
  return { blocks: blocks.filter((segments) => segments.length > 0), added, removed };
}
