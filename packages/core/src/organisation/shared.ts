// Conventions shared by the models over a project's structure document
// (world, collections, research): creation order, the collation of the
// project's language, item maps and refusal codes. Their live-map plumbing is
// the shared MapModel.
import * as Y from 'yjs';
import { fail as failWith } from '../shared/errors';

export interface Created {
  id: string;
  createdAt: number;
}

/** Creation order: by `createdAt`, then identifier as text; the same on every device. */
export function byCreation(a: Created, b: Created): number {
  if (a.createdAt !== b.createdAt) return a.createdAt - b.createdAt;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

const collators = new Map<string, Intl.Collator>();

/** Locale-aware comparison ignoring case and accents, digit runs as numbers; English for a tag the platform rejects. */
export function collator(language: string): Intl.Collator {
  const tag = typeof language === 'string' ? language : '';
  let found = collators.get(tag);
  if (!found) {
    const options: Intl.CollatorOptions = { sensitivity: 'base', numeric: true };
    try {
      found = new Intl.Collator(tag.trim().replace(/_/g, '-') || 'en', options);
    } catch {
      // A language tag the engine refuses sorts as English.
      found = new Intl.Collator('en', options);
    }
    collators.set(tag, found);
  }
  return found;
}

/** The project's language: `meta.language` when a non-empty text, else "en". */
export function projectLanguage(doc: Y.Doc): string {
  const language = doc.getMap('meta').get('language');
  return typeof language === 'string' && language !== '' ? language : 'en';
}

/** A nested map holding the given fields, in their order. */
export function createFieldMap(fields: Readonly<Record<string, unknown>>): Y.Map<unknown> {
  const map = new Y.Map<unknown>();
  for (const [key, value] of Object.entries(fields)) map.set(key, value);
  return map;
}

/** Every code a world or collection operation may throw. */
export type OrganisationErrorCode =
  | 'not_found'
  | 'template_builtin'
  | 'template_in_use'
  | 'not_in_trash'
  | 'invalid_relation';

export const fail: (code: OrganisationErrorCode) => never = failWith;
