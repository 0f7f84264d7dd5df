import { CommentsDoc, CONTENT_FIELD, LOCAL_ORIGIN, ProjectStructure } from '@ombrail/core';
import { MemoryStorage } from '@ombrail/storage';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { coverToneFor, TRASH_RETENTION_MS } from '../local/constants';
import { isProjectNotFound } from '../local/errors';
import { recordFrom } from '../local/records';
import { loadDocUpdate, writeNewDoc } from '../local/stored-docs';
import { createWorkspace, type Workspace } from './workspace';

const DAY = 86_400_000;
const open: Workspace[] = [];
afterEach(async () => {
  for (const workspace of open.splice(0)) await workspace.close().catch(() => undefined);
  vi.useRealTimers();
});

function workspace(storage = new MemoryStorage(), clock = { time: 1_700_000_000_000 }) {
  const errors: unknown[] = [];
  const ws = createWorkspace('u1', storage, { now: () => clock.time, onError: (error) => errors.push(error), releaseGraceMs: 0 });
  open.push(ws);
  return { ws, storage, clock, errors };
}

const textOf = (state: Uint8Array | null) => {
  const doc = new Y.Doc();
  if (state) Y.applyUpdate(doc, state);
  return doc.getXmlFragment(CONTENT_FIELD).toString();
};

describe('workspace projects', () => {
  it('creates a project with its cover tone and card', async () => {
    const { ws } = workspace();
    const id = await ws.createProject({ title: 'Roman', type: 'novel', language: 'fr' });
    const named = await ws.createProject({ title: 'Essai', type: 'essay', language: 'fr', coverTone: 'plum' });
    const cards = await ws.listProjects();
    expect(cards.find((card) => card.id === id)).toMatchObject({ title: 'Roman', coverTone: coverToneFor(id), trashedAt: null });
    expect(cards.find((card) => card.id === named)?.coverTone).toBe('plum');
  });

  it('duplicates under new text ids, with the same texts and no comments', async () => {
    const { ws, storage } = workspace();
    const id = await ws.createProject({ title: 'Roman', type: 'novel', language: 'fr' });
    const project = await ws.openProject(id);
    const scene = project.structure.scenesInOrder()[0]!;
    const text = await ws.openText(id, scene.docId!);
    text.doc.transact(() => {
      const paragraph = new Y.XmlElement('paragraph');
      paragraph.insert(0, [new Y.XmlText('Il pleuvait.')]);
      text.doc.getXmlFragment(CONTENT_FIELD).insert(0, [paragraph]);
    }, LOCAL_ORIGIN);
    await text.release();
    await ws.touchProject(id, scene.id);
    await project.release();
    const threads = new Y.Doc();
    new CommentsDoc(threads).dispose();
    threads.getMap('threads').set('t', new Y.Map());
    await storage.appendUpdate(`comments:${scene.docId}`, Y.encodeStateAsUpdate(threads));

    const copyId = await ws.duplicateProject(id, { title: 'Roman (copie)' });
    const copy = await ws.openProject(copyId);
    const copied = copy.structure.scenesInOrder()[0]!;
    expect(copied.id).toBe(scene.id);
    expect(copied.docId).not.toBe(scene.docId);
    expect(copy.structure.meta()).toMatchObject({ id: copyId, title: 'Roman (copie)' });
    expect(textOf(await loadDocUpdate(storage, `doc:${copied.docId}`))).toBe(textOf(await loadDocUpdate(storage, `doc:${scene.docId}`)));
    expect(await loadDocUpdate(storage, `comments:${copied.docId}`)).toBeNull();
    expect((await storage.getProject(copyId))?.lastNodeId).toBe(scene.id);
    await copy.release();
  });

  it('fails to open a project whose structure is not stored here, leaving nothing open', async () => {
    const { ws, storage } = workspace();
    const id = await ws.createProject({ title: 'Roman', type: 'novel', language: 'fr' });
    await storage.deleteDocs([`project:${id}`]);
    const failure = await ws.openProject(id).catch((error: unknown) => error);
    expect(isProjectNotFound(failure)).toBe(true);
    await expect(ws.trashProject('inconnu')).rejects.toThrow('Projet introuvable sur cet appareil : inconnu');
    expect(ws.saveState()).toEqual({ pending: 0, error: null });
  });

  it('writes the card at most once a second while the structure changes, and at the last release', async () => {
    vi.useFakeTimers();
    const { ws, storage } = workspace(undefined, { get time() { return Date.now(); } } as { time: number });
    const id = await ws.createProject({ title: 'Roman', type: 'novel', language: 'fr' });
    const project = await ws.openProject(id);
    const put = vi.spyOn(storage, 'putProject');
    const sceneId = project.structure.scenesInOrder()[0]!.id;
    for (let i = 0; i < 25; i += 1) {
      project.structure.updateNode(sceneId, { title: `Titre ${i}` });
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(put.mock.calls.length).toBeGreaterThanOrEqual(2);
    expect(put.mock.calls.length).toBeLessThanOrEqual(3);
    put.mockClear();
    project.structure.updateNode(sceneId, { title: 'Dernier' });
    await project.release();
    expect(put).toHaveBeenCalledTimes(1);
    expect((await storage.getProject(id))?.title).toBe('Roman');
  });
});

describe('the project list read at the start', () => {
  /** A store holding two projects, whose list answers only when `answer` is called. */
  async function heldStore() {
    const storage = new MemoryStorage();
    const ids: string[] = [];
    for (const [title, time] of [['Ancien', 1], ['Récent', 2]] as const) {
      const doc = new Y.Doc();
      const structure = ProjectStructure.create(doc, { title, type: 'novel', language: 'fr' }, time);
      ids.push(structure.meta().id);
      await writeNewDoc(storage, `project:${structure.meta().id}`, doc);
      await storage.putProject(recordFrom(structure.meta().id, structure, undefined, time));
    }
    const list = storage.listProjects.bind(storage);
    let answer = () => {};
    const held = new Promise<void>((resolve) => (answer = resolve));
    const asked = vi.spyOn(storage, 'listProjects').mockImplementation(async () => {
      await held;
      return list();
    });
    return { storage, ids, asked, answer };
  }

  it('is read once for the start\'s readers, and is what the first frame draws from', async () => {
    const { storage, asked, answer } = await heldStore();
    const { ws } = workspace(storage);
    expect(ws.knownProjects()).toBeUndefined();
    answer();
    const listed = await ws.listProjects();
    expect(listed.map((record) => record.title)).toEqual(['Récent', 'Ancien']);
    expect(ws.knownProjects()).toBe(listed);
    await new Promise((resolve) => setTimeout(resolve, 0)); // the first purge reads the list too
    await ws.flush();
    expect(asked).toHaveBeenCalledTimes(1);
  });

  it('is dropped by a change to the records made before it arrives', async () => {
    const { storage, ids, answer } = await heldStore();
    const { ws } = workspace(storage);
    await ws.trashProject(ids[0]!);
    answer();
    const listed = await ws.listProjects();
    expect(listed.find((record) => record.id === ids[0])?.trashedAt).not.toBeNull();
    expect(ws.knownProjects()).toBeUndefined();
  });
});

describe('trash purge', () => {
  it.each([
    ['30 days and 1 ms ago', TRASH_RETENTION_MS + 1, true],
    ['exactly 30 days ago', TRASH_RETENTION_MS, true],
    ['a millisecond less', TRASH_RETENTION_MS - 1, false],
  ])('a project trashed %s is purged: %s', async (_label, age, purged) => {
    const storage = new MemoryStorage();
    const clock = { time: 1_700_000_000_000 };
    const doc = new Y.Doc();
    const structure = ProjectStructure.create(doc, { title: 'Roman', type: 'novel', language: 'fr' }, 1);
    const id = structure.meta().id;
    await writeNewDoc(storage, `project:${id}`, doc);
    await storage.putProject({ ...recordFrom(id, structure, undefined, 1), trashedAt: clock.time - age });

    const { ws } = workspace(storage, clock);
    await new Promise((resolve) => setTimeout(resolve, 0)); // the first purge starts in the next task
    await ws.flush();
    expect((await storage.getProject(id)) === undefined).toBe(purged);
    expect((await loadDocUpdate(storage, `project:${id}`)) === null).toBe(purged);
  });

  it('leaves a trashed project whose structure is open', async () => {
    const { ws, storage, clock } = workspace();
    const id = await ws.createProject({ title: 'Roman', type: 'novel', language: 'fr' });
    const project = await ws.openProject(id);
    await ws.trashProject(id);
    clock.time += 40 * DAY;
    await ws.flush();
    expect(await storage.getProject(id)).toBeDefined();
    await project.release();
  });
});

describe('workspace close', () => {
  it('answers the same promise twice and closes the store', async () => {
    const { ws, storage } = workspace();
    await ws.createProject({ title: 'Roman', type: 'novel', language: 'fr' });
    const first = ws.close();
    expect(ws.close()).toBe(first);
    await first;
    await expect(storage.listProjects()).rejects.toThrow();
  });

  it('is in local mode without sync options', async () => {
    const { ws } = workspace();
    expect(ws.sync.state().status).toBe('offline');
    await expect(ws.sync.setStrategy('lww')).rejects.toThrow('Synchronisation indisponible');
  });
});

describe('today’s figure', () => {
  /** A workspace whose store counts the reads behind today's figure. */
  function counted() {
    const made = workspace();
    const reads = { days: vi.spyOn(made.storage, 'writingDays'), settings: vi.spyOn(made.storage, 'getSetting') };
    const fresh = () => createWorkspace('u1', made.storage, { now: () => made.clock.time, onError: () => undefined }).today();
    return { ...made, reads, fresh };
  }

  it('takes the writer’s recorded words without reading the store again, and agrees with a fresh read', async () => {
    const { ws, reads, fresh } = counted();
    await ws.recordWriting('p1', 40, 10);
    expect((await ws.today()).words).toBe(40);
    const [days, settings] = [reads.days.mock.calls.length, reads.settings.mock.calls.length];
    for (const words of [12, 0, 7.4]) await ws.recordWriting('p1', words, 5);
    const kept = await ws.today();
    expect(kept).toEqual({ words: 59, goal: 1500, streak: 1 });
    expect([reads.days.mock.calls.length, reads.settings.mock.calls.length]).toEqual([days, settings]);
    expect(await fresh()).toEqual(kept);
  });

  it.each([
    ['a new goal', async ({ ws }: ReturnType<typeof counted>) => void (await ws.setPreferences({ dailyGoal: 900 }))],
    ['a new day', async ({ clock }: ReturnType<typeof counted>) => void (clock.time += DAY)],
    [
      'a read still running when the words were recorded',
      async ({ ws }: ReturnType<typeof counted>) => {
        const reading = ws.today();
        await ws.recordWriting('p1', 5, 0);
        await reading;
      },
    ],
  ])('is read again after %s', async (_what, change) => {
    const made = counted();
    await made.ws.recordWriting('p1', 40, 10);
    await made.ws.today();
    await change(made);
    expect(await made.ws.today()).toEqual(await made.fresh());
  });

  it('reads again for the first words of the day, whose streak may grow', async () => {
    const { ws, clock, fresh } = counted();
    await ws.recordWriting('p1', 40, 10);
    clock.time += DAY;
    expect(await ws.today()).toEqual({ words: 0, goal: 1500, streak: 1 });
    await ws.recordWriting('p1', 3, 1);
    expect(await ws.today()).toEqual({ words: 3, goal: 1500, streak: 2 });
    expect(await fresh()).toEqual(await ws.today());
  });
});
