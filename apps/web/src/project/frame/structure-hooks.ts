// Reading a project's structure from a screen: a component follows the values
// it shows, so a change elsewhere in the tree (a rename, a move in the binder)
// redraws only what it concerns.
import type { BinderNodeData, ProjectStructure } from '@ombrail/core';
import { useCallback, useRef, useSyncExternalStore } from 'react';

/**
 * `read(structure)`, read again at each change of the structure. The
 * previous answer is kept while `same` holds, so an unchanged value redraws
 * nothing. `read` runs at each change: it should be cheap.
 */
export function useStructureValue<T>(
  structure: ProjectStructure,
  read: (structure: ProjectStructure) => T,
  same: (a: T, b: T) => boolean = Object.is,
): T {
  const held = useRef<{ value: T } | null>(null);
  const subscribe = useCallback((changed: () => void) => structure.observe(changed), [structure]);
  return useSyncExternalStore(subscribe, () => {
    const value = read(structure);
    if (held.current !== null && same(held.current.value, value)) return held.current.value;
    held.current = { value };
    return value;
  });
}

// One counter per structure, counting from its first reader on, so that a
// change between a view's drawing and its subscription is not missed.
const counters = new WeakMap<ProjectStructure, { changes: number }>();

function counterOf(structure: ProjectStructure): { changes: number } {
  let counter = counters.get(structure);
  if (counter === undefined) {
    const own = { changes: 0 };
    structure.observe(() => {
      own.changes += 1;
    });
    counters.set(structure, own);
    counter = own;
  }
  return counter;
}

/** A number that moves at every change of the structure: for the views that show the whole tree. */
export function useStructureVersion(structure: ProjectStructure): number {
  const counter = counterOf(structure);
  const subscribe = useCallback((changed: () => void) => structure.observe(changed), [structure]);
  return useSyncExternalStore(subscribe, () => counter.changes);
}

/** Lists with the same members in the same order. */
export function sameItems<T>(a: readonly T[], b: readonly T[]): boolean {
  return a.length === b.length && a.every((item, index) => Object.is(item, b[index]));
}

/** Two copies of a node with the same fields: a screen showing it need not redraw. */
export function sameNodeData(a: BinderNodeData, b: BinderNodeData): boolean {
  const keys = Object.keys(b) as (keyof BinderNodeData)[];
  if (Object.keys(a).length !== keys.length) return false;
  return keys.every((key) => {
    const x = a[key];
    const y = b[key];
    return Array.isArray(x) && Array.isArray(y) ? sameItems(x, y) : Object.is(x, y);
  });
}
