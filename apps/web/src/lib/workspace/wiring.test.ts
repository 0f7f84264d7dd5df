import { LOCAL_ORIGIN, REMOTE_ORIGIN, dayAt, commentsDocName, newId, projectDocName, textDocName } from '@ombrail/core';
import { MemoryStorage } from '@ombrail/storage';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import type { CollabDeps, CollabService } from '../collab';
import type { OrganisationDeps, OrganisationRuntime } from '../organisation';
import { loadDocUpdate } from '../local/stored-docs';
import { SERVER_STATS_KEY } from '../organisation/constants';
import { createOrganisation } from '../organisation/service';
import { discardLocalDoc } from './discard';
import { createWorkspace, type Workspace } from './workspace';

const open: Workspace[] = [];
afterEach(async () => {
  for (const workspace of open.splice(0)) await workspace.close().catch(() => undefined);
});

/** Records what the workspace tells a service; the real services replace these. */
function recording<T extends object>() {
  const calls: [string, ...unknown[]][] = [];
  const service = new Proxy({} as T, {
    get: (_target, name) => (name === 'then' ? undefined : (...args: unknown[]) => void calls.push([String(name), ...args])),
  });
  return { calls, service };
}

function local() {
  const storage = new MemoryStorage();
  const organisation = recording<OrganisationRuntime>();
  const collab = recording<CollabService>();
  const given: { organisation?: OrganisationDeps; collab?: CollabDeps } = {};
  const ws = createWorkspace('u1', storage, {
    releaseGraceMs: 0,
    onError: () => undefined,
    organisation: (deps) => ((given.organisation = deps), organisation.service),
    collab: (deps) => ((given.collab = deps), collab.service),
  });
  open.push(ws);
  const names = (calls: [string, ...unknown[]][]) => calls.map(([name]) => name);
  return { ws, storage, organisation, collab, given, names };
}

const novel = { title: 'Nuit', type: 'novel', language: 'fr' } as const;
const type = (doc: Y.Doc, text: string) => doc.transact(() => doc.getText('t').insert(0, text), LOCAL_ORIGIN);

describe('today’s words', () => {
  it('are those the statistics count, the other devices’ part included', async () => {
    const storage = new MemoryStorage();
    const day = dayAt(Date.now());
    await storage.addWritingDay({ day, projectId: 'p', words: 30, seconds: 60 });
    // What the account's other devices wrote today, as the last exchange left it.
    await storage.setSetting(SERVER_STATS_KEY, { server: { [`${day}|p`]: { words: 90, seconds: 120 } }, pushed: {} });
    let service: OrganisationRuntime | undefined;
    const ws = createWorkspace('u1', storage, {
      releaseGraceMs: 0,
      onError: () => undefined,
      organisation: (deps) => (service = createOrganisation({ ...deps, api: null })),
    });
    open.push(ws);
    const stats = await service!.writingStats();
    expect(stats.today.words).toBe(120);
    expect(await ws.today()).toEqual({ words: 120, goal: stats.today.goal, streak: stats.streak.current });
  });
});

describe('workspace wiring of its services', () => {
  it('registers both services, tells them of local edits by document, and closes them with the workspace', async () => {
    const { ws, organisation, collab, names } = local();
    expect(ws.organisation).toBe(organisation.service);
    expect(ws.collab).toBe(collab.service);
    const projectId = await ws.createProject(novel);
    expect(names(organisation.calls)).toContain('projectsChanged');

    const project = await ws.openProject(projectId);
    project.structure.updateMeta({ title: 'Jour' });
    const scene = project.structure.addNode({ type: 'scene', title: 'Une', position: { parentId: project.structure.roots().manuscript } });
    const docId = project.structure.node(scene)!.docId!;
    expect(collab.calls).toContainEqual(['localEdit', projectId, projectDocName(projectId)]);
    expect(organisation.calls).toContainEqual(['structureChanged', projectId, true]);

    organisation.calls.length = 0;
    collab.calls.length = 0;
    const text = await ws.openText(projectId, docId);
    type(text.doc, 'Il pleuvait.');
    text.doc.transact(() => text.doc.getText('t').insert(0, '»'), REMOTE_ORIGIN);
    expect(organisation.calls).toEqual([['textChanged', projectId, docId], ['textChanged', projectId, docId]]);
    expect(names(collab.calls)).toEqual(['localEdit', 'localText']);
    expect(collab.calls[0]).toEqual(['localEdit', projectId, textDocName(docId)]);

    await Promise.all([text.release(), project.release()]);
    await ws.close();
    expect(names(collab.calls).at(-1)).toBe('close');
    expect(names(organisation.calls).at(-1)).toBe('close');
  });

  it('opens comments for the organisation service and tells collaboration of their life', async () => {
    const { ws, collab, given } = local();
    const projectId = await ws.createProject(novel);
    const docId = newId(Date.now());
    const { comments, release } = await given.organisation!.openComments(projectId, docId);
    expect(collab.calls).toContainEqual(['commentsChanged', projectId, commentsDocName(docId), comments]);
    await release();
    await ws.flush();
    await ws.close();
    expect(collab.calls).toContainEqual(['commentsClosed', commentsDocName(docId)]);
  });

  it('reads a text with a keystroke not yet written, and a structure without holding it', async () => {
    const { ws, storage, given } = local();
    const projectId = await ws.createProject(novel);
    const text = await ws.openText(projectId, 'text-1');
    type(text.doc, 'pleuvait.');
    await ws.flush();
    // The next keystroke does not reach the store.
    const append = vi.spyOn(storage, 'appendUpdate').mockRejectedValue(new Error('disk full'));
    type(text.doc, 'Il ');
    await ws.flush().catch(() => undefined);
    const written = new Y.Doc();
    Y.applyUpdate(written, (await loadDocUpdate(storage, textDocName('text-1')))!);
    expect(written.getText('t').toString()).toBe('pleuvait.');
    const state = new Y.Doc();
    Y.applyUpdate(state, (await given.collab!.readText('text-1'))!);
    expect(state.getText('t').toString()).toBe('Il pleuvait.');
    expect(await given.collab!.readText('never')).toBeNull();
    const lease = await given.collab!.readStructure(projectId);
    expect(lease!.doc.getMap('meta').get('title')).toBe('Nuit');
    lease!.release();
    append.mockRestore();
    await text.release();
  });

  it('changes documents only of the three kinds', async () => {
    const { ws, given } = local();
    await expect(given.organisation!.withStructure('p', () => undefined)).rejects.toThrow();
    await expect(discardLocalDoc({ storage: ws.storage, evict: async () => undefined, forgetBase: () => undefined, emitReset: () => undefined }, 'p', 'image:x')).rejects.toThrow('Document inconnu : image:x');
  });

  it('discards a text never sent: gone, out of the outbox, read again from the start, screens told', async () => {
    const { ws, storage, given } = local();
    const projectId = await ws.createProject(novel);
    const text = await ws.openText(projectId, 'text-1');
    type(text.doc, 'Perdu.');
    await storage.appendUpdate(textDocName('text-1'), Y.encodeStateAsUpdate(text.doc), { projectId, hlc: 'h1' });
    await storage.setCursor(projectId, { seq: 12, etag: '"e"' });
    let resets = 0;
    ws.events.subscribe('reset', () => (resets += 1));
    const forgotten = vi.spyOn(ws.sync as unknown as { forgetBase(docName: string): void }, 'forgetBase');
    await given.collab!.discardLocal(projectId, textDocName('text-1'));
    // The engine takes the document's common base from the store again.
    expect(forgotten).toHaveBeenCalledWith(textDocName('text-1'));
    expect(await loadDocUpdate(storage, textDocName('text-1'))).toBeNull();
    expect((await storage.outboxEntries({ projectId })).filter((entry) => entry.docName === textDocName('text-1'))).toEqual([]);
    expect(await storage.getCursor(projectId)).toEqual({ seq: 0, etag: null });
    expect(resets).toBe(1);
    // The screen's next opening starts from what is stored: nothing.
    await text.release();
    const again = await ws.openText(projectId, 'text-1');
    expect(again.doc.getText('t').toString()).toBe('');
    await again.release();
  });

  it('without sync, a text persists attached to no project', async () => {
    const { ws, storage } = local();
    const projectId = await ws.createProject(novel);
    const text = await ws.openText(projectId, 'text-1');
    type(text.doc, 'Local.');
    await ws.flush();
    const entries = await storage.outboxEntries({ projectId: '' });
    expect(entries.filter((entry) => entry.docName === textDocName('text-1'))).toHaveLength(1);
    await text.release();
  });
});
