// The live-map plumbing of every model over a replicated document.
import * as Y from 'yjs';
import { LOCAL_ORIGIN } from '../ids/origins';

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

/**
 * Base of a model over some maps of a live document (the binder, the world,
 * collections, research, comments): writes in local transactions, refreshes
 * its caches before the document's observers run (or at once inside the
 * caller's transaction), and forwards observation once per transaction.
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

  /** Forgets every cached read; a model without caches keeps this one. */
  protected dropCaches(): void {}

  /**
   * Runs before the document's observers, so that they read the new state:
   * forgets the caches when the transaction changed the maps. A model that
   * refreshes only what changed does so here instead.
   */
  protected transactionEnded(transaction: Y.Transaction): void {
    if (touches(transaction, this.maps)) this.dropCaches();
  }

  private readonly beforeObservers = (transaction: Y.Transaction) => this.transactionEnded(transaction);

  protected write(change: () => void): void {
    const wrapped = this.doc._transaction !== null;
    this.doc.transact(change, LOCAL_ORIGIN);
    // Inside the caller's own transaction the observers run later: forget
    // the caches now so that the next read within it is right.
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
