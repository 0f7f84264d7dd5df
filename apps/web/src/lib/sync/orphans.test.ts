import { ProjectStructure } from '@ombrail/core';
import { MemoryStorage } from '@ombrail/storage';
import { describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { writeNewDoc } from '../local/stored-docs';
import { attachLegacyOutbox } from './legacy-outbox';
import { clearOrphaned, markOrphaned, orphanedProjects } from './orphans';

describe('orphan marks', () => {
  it('marks once and clears only what is marked', async () => {
    const storage = new MemoryStorage();
    const set = vi.spyOn(storage, 'setSetting');
    expect(await markOrphaned(storage, 'p', 10)).toBe(true);
    expect(await markOrphaned(storage, 'p', 20)).toBe(false);
    await clearOrphaned(storage, 'q');
    expect(set).toHaveBeenCalledTimes(1);
    expect(await orphanedProjects(storage)).toEqual({ p: 10 });
    await storage.setSetting('sync.orphanedProjects', { p: 'x', q: 3 });
    expect(await orphanedProjects(storage)).toEqual({ q: 3 });
  });

  it('keeps every one of several marks made together', async () => {
    const storage = new MemoryStorage();
    await Promise.all([markOrphaned(storage, 'p', 1), markOrphaned(storage, 'q', 2), clearOrphaned(storage, 'r'), markOrphaned(storage, 'r', 3)]);
    expect(await orphanedProjects(storage)).toEqual({ p: 1, q: 2, r: 3 });
  });
});

describe('attachLegacyOutbox', () => {
  it('gives entries of a known text their project and leaves the others', async () => {
    const storage = new MemoryStorage();
    const structureDoc = new Y.Doc();
    const structure = ProjectStructure.create(structureDoc, { title: 'Roman', type: 'novel', language: 'fr' }, 1);
    const id = structure.meta().id;
    const docId = structure.scenesInOrder()[0]!.docId!;
    await writeNewDoc(storage, `project:${id}`, structureDoc, { projectId: id, hlc: 'h0' });
    await storage.putProject({
      id, title: 'Roman', subtitle: '', type: 'novel', language: 'fr', coverTone: 'blue', words: 0, wordGoal: null,
      deadline: null, createdAt: 1, updatedAt: 1, openedAt: null, lastNodeId: null, archived: false, trashedAt: null,
    });
    await storage.appendUpdate(`doc:${docId}`, new Uint8Array([0, 0]), { hlc: 'old' });
    await storage.appendUpdate('doc:inconnu', new Uint8Array([0, 0]));

    expect(await attachLegacyOutbox(storage, () => 'new')).toEqual({ attached: 1, orphans: 1 });
    const entries = await storage.outboxEntries();
    expect(entries.map((entry) => [entry.docName, entry.projectId, entry.hlc])).toEqual([
      [`project:${id}`, id, 'h0'],
      ['doc:inconnu', '', expect.any(String)],
      [`doc:${docId}`, id, 'old'],
    ]);
  });
});
