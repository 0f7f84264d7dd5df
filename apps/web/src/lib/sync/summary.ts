// A project's record on the device and the server's summary of it: the fields
// that travel, what a partial put carries, and how the server's view updates a
// record.
import type { ProjectSummary, ProjectSummaryInput } from '@ombrail/core';
import type { ProjectRecord } from '@ombrail/storage';

/** The record's fields that travel to the server, in this order. */
export const SUMMARY_FIELDS = [
  'title',
  'subtitle',
  'type',
  'language',
  'coverTone',
  'words',
  'wordGoal',
  'deadline',
  'archived',
  'trashedAt',
  'conflictStrategy',
] as const satisfies readonly (keyof ProjectSummaryInput & keyof ProjectRecord)[];

type SummaryField = (typeof SUMMARY_FIELDS)[number];

const fieldOf = (record: ProjectRecord, field: SummaryField): unknown =>
  field === 'conflictStrategy' ? (record.conflictStrategy ?? null) : record[field];

export function summaryInputOf(record: ProjectRecord): ProjectSummaryInput {
  const input: Record<string, unknown> = { id: record.id };
  for (const field of SUMMARY_FIELDS) input[field] = fieldOf(record, field);
  return input as unknown as ProjectSummaryInput;
}

/** The summary fields that changed, with the id; the whole summary for a new record; null when none changed. */
export function summaryDiff(previous: ProjectRecord | undefined, next: ProjectRecord): ProjectSummaryInput | null {
  if (!previous) return summaryInputOf(next);
  const input: Record<string, unknown> = { id: next.id };
  let changed = false;
  for (const field of SUMMARY_FIELDS) {
    const value = fieldOf(next, field);
    if (value !== fieldOf(previous, field)) {
      input[field] = value;
      changed = true;
    }
  }
  return changed ? (input as unknown as ProjectSummaryInput) : null;
}

export function recordFromSummary(summary: ProjectSummary, now: number): ProjectRecord {
  const record: ProjectRecord = {
    id: summary.id,
    title: summary.title,
    subtitle: summary.subtitle,
    type: summary.type as ProjectRecord['type'],
    language: summary.language,
    coverTone: summary.coverTone as ProjectRecord['coverTone'],
    words: summary.words,
    wordGoal: summary.wordGoal,
    deadline: summary.deadline,
    archived: summary.archived,
    trashedAt: summary.trashedAt,
    conflictStrategy: summary.conflictStrategy,
    createdAt: summary.createdAt,
    updatedAt: summary.updatedAt,
    openedAt: null,
    lastNodeId: null,
    syncedAt: now,
    role: summary.role,
  };
  if (summary.members !== undefined) record.members = summary.members;
  if (summary.membersCount !== undefined) record.membersCount = summary.membersCount;
  return record;
}

/** The record as the server sees it, with the device's own fields kept. */
export function mergeSummary(record: ProjectRecord, summary: ProjectSummary, now: number): ProjectRecord {
  return {
    ...recordFromSummary(summary, now),
    createdAt: record.createdAt,
    openedAt: record.openedAt,
    lastNodeId: record.lastNodeId,
    updatedAt: Math.max(record.updatedAt, summary.updatedAt),
  };
}

export function collabOf(record: ProjectRecord): Pick<ProjectRecord, 'role' | 'members' | 'membersCount'> {
  const collab: Pick<ProjectRecord, 'role' | 'members' | 'membersCount'> = {};
  if (record.role !== undefined) collab.role = record.role;
  if (record.members !== undefined) collab.members = record.members;
  if (record.membersCount !== undefined) collab.membersCount = record.membersCount;
  return collab;
}

export function sameCollab(a: ProjectRecord, b: ProjectRecord): boolean {
  return (
    (a.role ?? 'owner') === (b.role ?? 'owner') &&
    (a.membersCount ?? null) === (b.membersCount ?? null) &&
    JSON.stringify(a.members ?? null) === JSON.stringify(b.members ?? null)
  );
}

/** Whether a summary field differs between two records, absent counting as null. */
export function summaryChanged(a: ProjectRecord, b: ProjectRecord): boolean {
  return SUMMARY_FIELDS.some((field) => (fieldOf(a, field) ?? null) !== (fieldOf(b, field) ?? null));
}
