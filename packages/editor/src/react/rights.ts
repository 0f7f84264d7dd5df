import type { TextMode } from '@ombrail/core';

/** What a text mode lets the writer do in the text. */
export interface Rights {
  /** Focusable and selectable. */
  editable: boolean;
  edit: boolean;
  comment: boolean;
  review: boolean;
}

export const RIGHTS: Record<TextMode, Rights> = {
  direct: { editable: true, edit: true, comment: true, review: true },
  tracked: { editable: true, edit: true, comment: true, review: false },
  comment: { editable: true, edit: false, comment: true, review: false },
  read: { editable: false, edit: false, comment: false, review: false },
};
