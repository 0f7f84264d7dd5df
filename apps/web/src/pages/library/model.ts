// The library's pure rules: which shelf a project sits on, what a search finds,
// the figures of the head, the project to resume and the addresses of a project.
import { COVER_TONES, PRESENCE_COLORS, PROJECT_TYPES, type CoverTone, type PresenceColor, type ProjectType } from '@ombrail/core';
import type { ProjectRecord } from '@ombrail/storage';
import type { IconName } from '@ombrail/ui';
import { nodePath, projectPath } from '../../lib/addresses';
import { fold } from '../../lib/fold';

export const LIBRARY_TABS = ['all', 'mine', 'shared', 'archived', 'trash'] as const;
export type LibraryTab = (typeof LIBRARY_TABS)[number];

export const PROJECT_ACTIONS = ['open', 'archive', 'unarchive', 'duplicate', 'trash', 'restore'] as const;
export type ProjectAction = (typeof PROJECT_ACTIONS)[number];

export interface LibrarySummary {
  count: number;
  words: number;
  counts: Record<LibraryTab, number>;
}

export const PROJECT_TYPE_ICONS: Record<ProjectType, IconName> = {
  novel: 'book-open',
  saga: 'library',
  essay: 'notebook-pen',
  stories: 'sticky-note',
  scanned: 'scan-line',
  blank: 'file-text',
};

export { COVER_TONES, PROJECT_TYPES };
export { resumeCandidate } from '../../lib/local';

export function isProjectType(text: string): text is ProjectType {
  return (PROJECT_TYPES as readonly string[]).includes(text);
}

export function isCoverTone(text: string): text is CoverTone {
  return (COVER_TONES as readonly string[]).includes(text);
}

type Shelved = Pick<ProjectRecord, 'archived' | 'trashedAt' | 'role'>;

function isActive(record: Shelved): boolean {
  return !record.archived && record.trashedAt === null;
}

/** A record without a role was created on this device: the account's own. */
export function isShared(record: Pick<ProjectRecord, 'role'>): boolean {
  return record.role !== undefined && record.role !== 'owner';
}

export function inTab(record: Shelved, tab: LibraryTab): boolean {
  switch (tab) {
    case 'all':
      return isActive(record);
    case 'mine':
      return isActive(record) && !isShared(record);
    case 'shared':
      return isActive(record) && isShared(record);
    case 'archived':
      return record.archived && record.trashedAt === null;
    case 'trash':
      return record.trashedAt !== null;
  }
}

export function matchesQuery(record: Pick<ProjectRecord, 'title' | 'subtitle'>, query: string): boolean {
  const wanted = fold(query.trim());
  return wanted === '' || fold(record.title).includes(wanted) || fold(record.subtitle).includes(wanted);
}

export function summarize(records: readonly ProjectRecord[]): LibrarySummary {
  const kept = records.filter((r) => r.trashedAt === null);
  const counts = Object.fromEntries(
    LIBRARY_TABS.map((tab) => [tab, records.filter((r) => inTab(r, tab)).length]),
  ) as Record<LibraryTab, number>;
  return { count: kept.length, words: kept.reduce((sum, r) => sum + r.words, 0), counts };
}

/** The other members; a colour from outside the known set is left out rather than passed on. */
export function collaboratorsOf(record: Pick<ProjectRecord, 'members'>, userId: string): { name: string; color?: PresenceColor }[] {
  return (record.members ?? [])
    .filter((m) => m.id !== userId)
    .map(({ name, color }) => ((PRESENCE_COLORS as readonly string[]).includes(color) ? { name, color: color as PresenceColor } : { name }));
}

type Member = NonNullable<ProjectRecord['members']>[number];
const sameMember = (a: Member, b: Member) => a.id === b.id && a.name === b.name && a.role === b.role && a.color === b.color;

/**
 * Whether two reads of a project's record hold the same values: a list read
 * again (after a sync, another tab's change) holds new objects, and a card
 * whose record reads the same need not be drawn again.
 */
export function sameRecord(a: ProjectRecord, b: ProjectRecord): boolean {
  if (a === b) return true;
  const keys = new Set([...Object.keys(a), ...Object.keys(b)] as (keyof ProjectRecord)[]);
  for (const key of keys) if (key !== 'members' && a[key] !== b[key]) return false;
  const [x, y] = [a.members, b.members];
  if (x === undefined || y === undefined) return x === y;
  return x.length === y.length && x.every((member, i) => sameMember(member, y[i]!));
}

/** Where a project card leads: the project, or with `node` the scene last open in it. */
export function entryPath(record: Pick<ProjectRecord, 'id' | 'lastNodeId'>, node = false): string {
  return node && record.lastNodeId ? nodePath(record.id, record.lastNodeId) : projectPath(record.id);
}

export const DEFAULT_TONE: Record<ProjectType, CoverTone> = {
  novel: 'blue',
  saga: 'plum',
  essay: 'sage',
  stories: 'copper',
  scanned: 'stone',
  blank: 'night',
};

export const TEXT_LANGUAGES = ['fr', 'en', 'es', 'de', 'it'] as const;

/**
 * A typed word goal: spaces, full stops, commas and apostrophes are thousands
 * separators. Null when nothing was typed, undefined when it is not a positive
 * whole number.
 */
export function parseWordGoal(text: string): number | null | undefined {
  const digits = text.replace(/[\s\u00a0\u202f.,'\u2019]/g, '');
  if (digits === '') return null;
  if (!/^[0-9]+$/.test(digits)) return undefined;
  const value = Number(digits);
  return value > 0 && Number.isSafeInteger(value) ? value : undefined;
}
