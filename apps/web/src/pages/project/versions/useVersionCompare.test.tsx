import { contentOf, nodeFromJson, textDocName } from '@ombrail/core';
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { FakeVersionSync, ME, closeWorkspaces, projectOnDevice } from '../screens.fixture';
import { CURRENT, useVersionCompare } from './useVersionCompare';

afterEach(async () => {
  cleanup();
  await closeWorkspaces();
});

const HOUR = 3_600_000;

/** The first scene of a project, its text "La mer monte.", with two versions on the server. */
async function compare(initialVersionId?: string) {
  const sync = new FakeVersionSync();
  const project = await projectOnDevice({ sync: sync.asController() });
  const open = await project.workspace.openProject(project.projectId);
  const docId = open.structure.scenesInOrder()[0]!.docId!;
  open.release();
  const text = await project.workspace.openText(project.projectId, docId);
  const paragraph = (words: string) => nodeFromJson({ type: 'paragraph', content: [{ type: 'text', text: words }] });
  text.doc.transact(() => contentOf(text.doc).insert(0, [paragraph('La mer monte.')]));
  const docName = textDocName(docId);
  sync.add({ id: 'v1', docName, kind: 'auto', takenAt: Date.now() - 3 * HOUR, words: 3 });
  sync.add({ id: 'v2', docName, kind: 'named', label: 'Avant le phare', takenAt: Date.now() - HOUR, words: 4, authorName: 'Bo' });
  const hook = renderHook(() => useVersionCompare({ projectId: project.projectId, docId, words: 3, me: ME.name, initialVersionId }), {
    wrapper: project.wrapper,
  });
  await waitFor(() => expect(hook.result.current.items).toBeDefined());
  await waitFor(() => expect(hook.result.current.current).toBeDefined());
  const typeInto = (words: string) => act(() => text.doc.transact(() => contentOf(text.doc).insert(1, [paragraph(words)])));
  return { sync, hook, docName, typeInto, doc: text.doc, release: text.release };
}

describe('useVersionCompare', () => {
  it('lists the current text first, selects the newest version and compares it with the text as it changes', async () => {
    const { sync, hook, typeInto } = await compare();
    const view = () => hook.result.current;
    expect(view().items!.map(({ id, label, who, words, current }) => [id, label, who, words, current === true])).toEqual([
      [CURRENT, 'Version actuelle', 'Ana', 3, true],
      ['v2', 'Avant le phare', 'Bo', 4, false],
      ['v1', 'Instantané automatique', 'Portable', 3, false],
    ]);
    expect(view().selectedId).toBe('v2');
    expect(view().preview).toEqual({ status: 'loading' });
    expect(view().canRestore).toBe(false);
    await act(async () => sync.answer('v2', 'La mer descend.'));
    expect(view().canRestore).toBe(true);
    expect(view().diff).toEqual({ blocks: [[['La mer '], ['descend', 'del'], ['monte', 'add'], ['.']]], added: 1, removed: 1 });
    await typeInto('Le phare.');
    expect(view().diff!.blocks).toHaveLength(2);
    expect(view().diff!.added).toBe(3);
  });

  it('compares the text as it reads with a pending replacement, never both words glued', async () => {
    const { sync, hook, doc } = await compare();
    const view = () => hook.result.current;
    const revision = { id: 'r1', authorId: 'u2', authorName: 'Paul', date: 1 };
    const replaced = nodeFromJson({
      type: 'paragraph',
      content: [
        { type: 'text', text: 'Les rochers ' },
        { type: 'text', text: 'noirs', marks: [{ type: 'deletion', attrs: revision }] },
        { type: 'text', text: 'sombres', marks: [{ type: 'insertion', attrs: revision }] },
        { type: 'text', text: '.' },
      ],
    });
    act(() => doc.transact(() => contentOf(doc).insert(1, [replaced])));
    await act(async () => sync.answer('v2', 'La mer monte.\n\nLes rochers noirs.'));
    expect(view().current).toBe('La mer monte.\n\nLes rochers sombres.');
    expect(view().diff!.blocks[1]).toEqual([['Les rochers '], ['noirs', 'del'], ['sombres', 'add'], ['.']]);
  });

  it('never shows the late preview of a version no longer selected, and says when a preview failed', async () => {
    const { sync, hook } = await compare();
    const view = () => hook.result.current;
    act(() => view().select('v1'));
    await act(async () => sync.answer('v1', 'Le ciel.'));
    act(() => view().select('v2'));
    act(() => view().select('v1'));
    await act(async () => sync.answer('v2', 'Tard venu.'));
    expect(view().preview).toEqual({ status: 'loading' });
    await act(async () => sync.previews.get('v1')!.reject(new Error('offline')));
    expect(view().preview).toEqual({ status: 'failed' });
    expect(view().diff).toBeUndefined();
    expect(view().canRestore).toBe(false);
    act(() => view().select(CURRENT));
    expect(view().preview).toEqual({ status: 'none' });
    expect(view().canRestore).toBe(false);
  });

  it('selects the version chosen in the inspector once, then the new unnamed version, pending until sent', async () => {
    const { sync, hook, docName } = await compare('v1');
    const view = () => hook.result.current;
    expect(view().selectedId).toBe('v1');
    sync.online = false;
    await act(() => view().create(null));
    await waitFor(() => expect(view().selectedId).toBe('v3'));
    expect(view().selected).toMatchObject({ label: 'Version nommée', pending: true, who: 'Ana' });
    expect(sync.versions[0]).toMatchObject({ id: 'v3', docName, label: null });
    sync.online = true;
    act(() => sync.sendPending());
    await waitFor(() => expect(view().items!.map((item) => item.id)).toEqual([CURRENT, 'v3', 'v2', 'v1']));
    expect(view().selected!.pending).toBe(false);
    await act(async () => sync.answer('v3', 'La mer monte.'));
    await act(() => view().restore());
    expect(sync.restored).toEqual(['v3']);
  });
});
