import { Mark, mergeAttributes } from '@tiptap/core';
import { PluginKey } from '@tiptap/pm/state';

export const INSERTION = 'insertion';
export const DELETION = 'deletion';

/**
 * Plug-in key of the change tracker and the meta of every transaction it
 * produces: such a transaction is never reworked, by the tracker itself nor by
 * the mark stripping of inline atoms.
 */
export const trackChangesKey = new PluginKey('ombrailTrackChanges');

export interface RevisionAttrs {
  id: string;
  authorId: string;
  authorName: string;
  date: number;
}

function text(element: HTMLElement, name: string): string {
  return element.getAttribute(name) ?? '';
}

// Attributes shared by both revision marks, written as data-* attributes.
const revisionAttributes = {
  id: { default: '', parseHTML: (el: HTMLElement) => text(el, 'data-revision-id'), renderHTML: (a: Record<string, unknown>) => ({ 'data-revision-id': String(a.id ?? '') }) },
  authorId: { default: '', parseHTML: (el: HTMLElement) => text(el, 'data-author-id'), renderHTML: (a: Record<string, unknown>) => ({ 'data-author-id': String(a.authorId ?? '') }) },
  authorName: { default: '', parseHTML: (el: HTMLElement) => text(el, 'data-author-name'), renderHTML: (a: Record<string, unknown>) => ({ 'data-author-name': String(a.authorName ?? '') }) },
  date: {
    default: 0,
    parseHTML: (el: HTMLElement) => {
      const raw = el.getAttribute('data-date');
      const value = raw === null || raw.trim() === '' ? NaN : Number(raw);
      return Number.isFinite(value) ? value : 0;
    },
    renderHTML: (a: Record<string, unknown>) => ({ 'data-date': String(a.date ?? 0) }),
  },
};

// Both marks are non-inclusive (typing at the edge of a run does not extend
// it) and exclude nothing, so one text may carry an insertion and a deletion,
// and two revisions of one kind may overlap: the Yjs binding then keys each
// by its name, "--" and a hash of the mark.
function revisionMark(name: typeof INSERTION | typeof DELETION, tag: 'ins' | 'del', className: string) {
  return Mark.create({
    name,
    inclusive: false,
    excludes: '',
    addAttributes: () => revisionAttributes,
    // Above the strike mark's own "del" rule, which would otherwise read a
    // tracked deletion as struck text.
    parseHTML: () => [{ tag: `${tag}[data-revision-id]`, priority: 60 }],
    renderHTML: ({ HTMLAttributes }) => [tag, mergeAttributes({ class: className }, HTMLAttributes), 0],
  });
}

export const Insertion = revisionMark(INSERTION, 'ins', 'om-rev-add');
export const Deletion = revisionMark(DELETION, 'del', 'om-rev-del');
