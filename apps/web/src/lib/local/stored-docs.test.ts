import { ProjectStructure } from '@ombrail/core';
import { MemoryStorage } from '@ombrail/storage';
import { describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { coverToneFor } from './constants';
import { ProjectNotFoundError, isProjectNotFound } from './errors';
import { WorkspaceEvents } from './events';
import { cloneStructure, collectDocIds, loadDocUpdate, writeNewDoc } from './stored-docs';

describe('coverToneFor', () => {
  it('hashes the id to one of six tones', () => {
    expect(coverToneFor('abc')).toBe('blue');
    expect(coverToneFor('abd')).toBe('sage');
    expect(coverToneFor('abc')).toBe(coverToneFor('abc'));
  });
});

describe('stored documents', () => {
  it('returns a lone stored snapshot unchanged, and null when nothing is stored', async () => {
    const storage = new MemoryStorage();
    expect(await loadDocUpdate(storage, 'doc:x')).toBeNull();
    const doc = new Y.Doc();
    doc.getText('t').insert(0, 'a');
    const snapshot = Y.encodeStateAsUpdate(doc);
    await storage.compactDoc('doc:x', snapshot);
    expect(await loadDocUpdate(storage, 'doc:x')).toEqual(snapshot);
  });

  it('clones a structure with new text ids and the same tree', async () => {
    const source = new Y.Doc();
    const structure = ProjectStructure.create(source, { title: 'Roman', type: 'novel', language: 'fr' }, 1000);
    const world = source.getMap('entities');
    source.transact(() => {
      const entity = new Y.Map();
      entity.set('docId', 'entitytext');
      world.set('e1', entity);
    });
    const storage = new MemoryStorage();
    await writeNewDoc(storage, 'project:x', source, { projectId: 'x' });
    expect((await storage.outboxEntries())[0]).toMatchObject({ docName: 'project:x', projectId: 'x' });

    const before = collectDocIds(source);
    expect(before).toContain('entitytext');
    const { doc, docIds } = cloneStructure(source, 'copy', 5000);
    const copy = new ProjectStructure(doc);
    expect(copy.meta()).toMatchObject({ id: 'copy', createdAt: 5000, updatedAt: 5000, title: 'Roman' });
    const after = collectDocIds(doc);
    expect(after).toHaveLength(before.length);
    expect(after.filter((id) => before.includes(id))).toEqual([]);
    expect([...docIds.keys()].sort()).toEqual([...before].sort());
    const shape = (s: ProjectStructure) => JSON.stringify(s.tree(), (key, value) => (key === 'docId' ? undefined : value));
    expect(shape(copy)).toBe(shape(structure));
  });
});

describe('workspace events and errors', () => {
  it('a subscription stops for its own call only', () => {
    const listener = vi.fn();
    const events = new WorkspaceEvents();
    const stop = events.subscribe('projects', listener);
    events.subscribe('projects', listener);
    events.emit('projects');
    stop();
    events.emit('projects');
    events.emit('writing');
    expect(listener).toHaveBeenCalledTimes(3);
  });

  it('recognises a project not found by its name', () => {
    const error = new ProjectNotFoundError('p1');
    expect(error.message).toBe('Projet introuvable sur cet appareil : p1');
    expect(isProjectNotFound(error)).toBe(true);
    expect(isProjectNotFound(Object.assign(new Error('x'), { name: 'ProjectNotFoundError' }))).toBe(true);
    expect(isProjectNotFound(new Error('x'))).toBe(false);
  });
});
