// Library records as the workspace derives them from a structure, and the
// small utilities of the library.
import { PERSIST_ORIGIN, REMOTE_ORIGIN, type ProjectStructure } from '@ombrail/core';
import type { ProjectRecord } from '@ombrail/storage';

/** The record of a project from its structure; the device's and the server's fields come from the previous record. */
export function recordFrom(id: string, structure: ProjectStructure, previous: ProjectRecord | undefined, updatedAt: number): ProjectRecord {
  const meta = structure.meta();
  const record: ProjectRecord = {
    id,
    title: meta.title,
    subtitle: meta.subtitle,
    type: meta.type,
    language: meta.language,
    coverTone: meta.coverTone,
    words: structure.manuscriptWords(),
    wordGoal: meta.wordGoal,
    deadline: meta.deadline,
    createdAt: previous?.createdAt ?? meta.createdAt,
    updatedAt: Math.max(updatedAt, meta.updatedAt, previous?.updatedAt ?? 0),
    openedAt: previous?.openedAt ?? null,
    lastNodeId: previous?.lastNodeId ?? structure.scenesInOrder()[0]?.id ?? null,
    archived: previous?.archived ?? false,
    trashedAt: previous?.trashedAt ?? null,
  };
  if (previous?.syncedAt !== undefined) record.syncedAt = previous.syncedAt;
  if (previous?.conflictStrategy !== undefined) record.conflictStrategy = previous.conflictStrategy;
  if (previous?.role !== undefined) record.role = previous.role;
  if (previous?.members !== undefined) record.members = previous.members;
  if (previous?.membersCount !== undefined) record.membersCount = previous.membersCount;
  return record;
}

/** Most recently updated first. */
export const byRecent = (a: ProjectRecord, b: ProjectRecord): number => b.updatedAt - a.updatedAt;

/** `project:<id>` gives `project` and the id; a name without colon gives an empty kind. */
export function splitDocName(docName: string): { kind: string; key: string } {
  const colon = docName.indexOf(':');
  return colon < 0 ? { kind: '', key: docName } : { kind: docName.slice(0, colon), key: docName.slice(colon + 1) };
}

/** A change made on this device: neither received from the server nor read from the store. */
export const isLocalOrigin = (origin: unknown): boolean => origin !== REMOTE_ORIGIN && origin !== PERSIST_ORIGIN;

/** The project last opened on this device among those neither archived nor in the bin: where writing resumes. */
export function resumeCandidate<R extends ProjectRecord>(records: readonly R[]): R | undefined {
  let best: R | undefined;
  for (const record of records) {
    if (record.archived || record.trashedAt !== null || record.openedAt === null) continue;
    if (!best || record.openedAt > (best.openedAt as number)) best = record;
  }
  return best;
}
