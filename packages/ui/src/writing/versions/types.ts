import type { ReactNode } from 'react';
import type { IconName } from '../../icons';

/** A saved version as the list shows it. */
export interface Version {
  id: string;
  label: string;
  when: string;
  who: string;
  words: number;
  auto?: boolean;
  pending?: boolean;
  current?: boolean;
}

/** Unchanged text, or a text added or removed. A compared paragraph is a list of segments. */
export type DiffSegment = readonly [text: string] | readonly [text: string, change: 'add' | 'del'];

/** One side of a conflict between two devices. */
export interface ConflictVersion {
  device?: IconName;
  /** The column's heading. */
  label?: string;
  who: string;
  when: string;
  /** The version's text. */
  content: ReactNode;
}

/** A tracked change waiting for a decision. */
export interface RevisionChange {
  id: string;
  kind: 'insertion' | 'deletion';
  text: string;
  who: string;
  when: string;
}
