import { fail as failWith } from '../shared/errors';
// Conventions shared by the models over a project's structure document
// (world, collections, research): local transactions, caches dropped before
// observers run, one listener call per transaction, creation order and the
// collation of the project's language.
import * as Y from 'yjs';
import { LOCAL_ORIGIN } from '../ids/origins';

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

/** Whether a transaction changed one of the maps or anything nested in them. */
export function touches(transaction: Y.Transaction, maps: readonly Y.Map<unknown>[]): boolean {
  const targets = new Set<unknown>(maps);
  for (const type of transaction.changed.keys()) {
    let current: Y.AbstractType<any> | null = type;
    while (current) {
      if (targets.has(current)) return true;
      current = (current._item?.parent as Y.AbstractType<any> | undefined) ?? null;
    }
  }
  return false;
}

/** Observes the maps deeply; the listener is called once per transaction, whatever its origin. */
export function observeMaps(maps: readonly Y.Map<unknown>[], listener: () => void): () => void {
  const seen = new WeakSet<Y.Transaction>();
  const handler = (_events: Array<Y.YEvent<any>>, transaction: Y.Transaction) => {
    if (seen.has(transaction)) return;
    seen.add(transaction);
    listener();
  };
  for (const map of maps) map.observeDeep(handler);
  return () => {
    for (const map of maps) map.unobserveDeep(handler);
  };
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

/**
 * Base of a model over some maps of a live document: writes in local
 * transactions, drops its caches before the document's observers run (or at
 * once inside the caller's transaction), and forwards observation.
 */
export abstract class MapModel {
  readonly doc: Y.Doc;
  private readonly unsubscribers = new Set<() => void>();

  protected constructor(
    doc: Y.Doc,
    protected readonly maps: readonly Y.Map<unknown>[],
  ) {
    this.doc = doc;
    doc.on('beforeObserverCalls', this.beforeObservers);
  }

  /** Forgets every cached read. */
  protected abstract dropCaches(): void;

  private readonly beforeObservers = (transaction: Y.Transaction) => {
    if (touches(transaction, this.maps)) this.dropCaches();
  };

  protected write(change: () => void): void {
    const wrapped = this.doc._transaction !== null;
    this.doc.transact(change, LOCAL_ORIGIN);
    if (wrapped) this.dropCaches();
  }

  observe(listener: () => void): () => void {
    const stop = observeMaps(this.maps, listener);
    const unsubscribe = () => {
      stop();
      this.unsubscribers.delete(unsubscribe);
    };
    this.unsubscribers.add(unsubscribe);
    return unsubscribe;
  }

  dispose(): void {
    this.doc.off('beforeObserverCalls', this.beforeObservers);
    for (const unsubscribe of [...this.unsubscribers]) unsubscribe();
    this.dropCaches();
  }
}
