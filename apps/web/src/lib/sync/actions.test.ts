import { MemoryStorage, type ProjectRecord } from '@ombrail/storage';
import { describe, expect, it, vi } from 'vitest';
import { SyncActions } from './actions';
import { summaryDiff } from './summary';

describe('SyncActions', () => {
  it('keeps one pending put per project, the newest values winning', async () => {
    const storage = new MemoryStorage();
    const onAdded = vi.fn();
    const actions = new SyncActions(storage, () => 1000, onAdded);
    await actions.putProject({ id: 'p', title: 'Un' });
    await actions.putProject({ id: 'p', archived: true });
    await actions.putProject({ id: 'p', title: 'Deux' });
    await actions.putProject({ id: 'q', title: 'Autre' });
    const stored = await storage.listActions();
    expect(stored.map((action) => [action.type, action.projectId, 'input' in action ? action.input : null])).toEqual([
      ['project.put', 'p', { id: 'p', title: 'Deux', archived: true }],
      ['project.put', 'q', { id: 'q', title: 'Autre' }],
    ]);
    expect(onAdded).toHaveBeenCalledTimes(4);
    expect(await actions.hasPendingPut('p')).toBe(true);
  });

  it('deletes locally only, or queues the trash put before the delete', async () => {
    const storage = new MemoryStorage();
    const actions = new SyncActions(storage, () => 1000);
    await actions.putProject({ id: 'p', title: 'Un' });
    await storage.appendUpdate('doc:d', new Uint8Array([1]), { projectId: 'p', hlc: 'h' });
    await storage.appendUpdate('doc:e', new Uint8Array([2]), { projectId: 'q', hlc: 'h' });
    await actions.deleteProject('p', { remote: false });
    expect(await storage.listActions()).toEqual([]);
    expect((await storage.outboxEntries()).map((entry) => entry.projectId)).toEqual(['q']);

    await actions.deleteProject('p', { remote: true, trashedAt: 700 });
    const queued = await storage.listActions();
    expect(queued.map((action) => action.type)).toEqual(['project.put', 'project.delete']);
    expect(queued[0]).toMatchObject({ input: { id: 'p', trashedAt: 700 } });
  });

  it('a failed operation rejects to its caller and the next one runs', async () => {
    const storage = new MemoryStorage();
    const actions = new SyncActions(storage, () => 1000);
    vi.spyOn(storage, 'addAction').mockRejectedValueOnce(new Error('plein'));
    await expect(actions.add({ type: 'project.delete', projectId: 'p' })).rejects.toThrow('plein');
    await actions.add({ type: 'project.delete', projectId: 'p' });
    expect(await storage.listActions()).toHaveLength(1);
  });
});

describe('summaryDiff', () => {
  const card: ProjectRecord = {
    id: 'p', title: 'Roman', subtitle: '', type: 'novel', language: 'fr', coverTone: 'blue', words: 10, wordGoal: null,
    deadline: null, archived: false, trashedAt: null, createdAt: 1, updatedAt: 2, openedAt: 3, lastNodeId: null,
  };

  it('sends only what changed, nothing for device fields, everything for a new card', () => {
    expect(summaryDiff(card, { ...card, openedAt: 99, syncedAt: 5 })).toBeNull();
    expect(summaryDiff(card, { ...card, title: 'Autre', conflictStrategy: null })).toEqual({ id: 'p', title: 'Autre' });
    expect(summaryDiff(undefined, card)).toMatchObject({ id: 'p', title: 'Roman', conflictStrategy: null, trashedAt: null });
  });
});
