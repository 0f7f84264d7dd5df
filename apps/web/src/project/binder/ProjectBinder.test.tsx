import { act, cleanup, fireEvent, screen, within } from '@testing-library/react';
import { useEffect, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { binderFixture, type FixtureName } from './binder.fixture';
import { renderInRouter } from './binder-harness.fixture';
import { ProjectBinder } from './ProjectBinder';
import { useBinderActions } from './useBinderActions';

afterEach(cleanup);

async function mount(pickCurrent: (id: Record<FixtureName, string>) => string, open: (id: Record<FixtureName, string>) => string[]) {
  const f = binderFixture();
  const current = pickCurrent(f.id);
  const expanded = open(f.id);
  const changes: string[][] = [];
  const onSelected = vi.fn();
  // Read at each render, in a set made again each time, as the editor page makes it.
  const conflicted = [f.id.scene2];
  function Page() {
    const [version, setVersion] = useState(0);
    const [open, setOpen] = useState(expanded);
    useEffect(() => f.structure.observe(() => setVersion((v) => v + 1)), []);
    const actions = useBinderActions('project1', f.structure, current, true);
    const onExpandedChange = (next: string[]) => {
      changes.push(next);
      setOpen(next);
    };
    return (
      <ProjectBinder
        structure={f.structure}
        version={version}
        currentId={current}
        actions={actions}
        expanded={open}
        onExpandedChange={onExpandedChange}
        onSelected={onSelected}
        conflicts={new Set(conflicted)}
      />
    );
  }
  const { router } = await renderInRouter(() => <Page />);
  const row = (id: string) => document.querySelector<HTMLElement>(`[role="treeitem"][data-id="${id}"]`)!;
  return { f, router, changes, onSelected, row, conflicted };
}

describe('ProjectBinder', () => {
  it('moves an opened branch to the end of the expanded list and drops a closed one', async () => {
    const { f, changes, row } = await mount(() => '', () => []);
    const { manuscript, part, research } = f.id;
    fireEvent.click(within(row(manuscript)).getByRole('button', { name: 'Expand' }));
    fireEvent.click(within(row(research)).getByRole('button', { name: 'Expand' }));
    fireEvent.click(within(row(part)).getByRole('button', { name: 'Expand' }));
    fireEvent.click(within(row(research)).getByRole('button', { name: 'Collapse' }));
    expect(changes).toEqual([[manuscript], [manuscript, research], [manuscript, research, part], [manuscript, part]]);
  });

  it('opens another item without a caret request, stays on the current one, and reports every selection', async () => {
    const { f, router, onSelected, row } = await mount(() => '', (id) => [id.manuscript]);
    fireEvent.click(row(f.id.manuscript));
    expect(router.state.location.pathname).toBe(`/p/project1/n/${f.id.manuscript}`);
    expect(router.state.location.state).toMatchObject({ focusEditor: false });
    expect(onSelected).toHaveBeenCalledTimes(1);
  });

  it('leaves the current item where it is and still reports the selection', async () => {
    const { f, router, onSelected, row } = await mount((id) => id.part, (id) => [id.manuscript]);
    fireEvent.click(row(f.id.part));
    expect(router.state.location.pathname).toBe('/');
    expect(onSelected).toHaveBeenCalledTimes(1);
  });

  it('trashes with the Delete key only what may be renamed, and marks conflicts', async () => {
    const { f, row } = await mount(() => '', () => []);
    const { manuscript, part, chapter1, trash, trashedFolder } = f.id;
    for (const id of [manuscript, part, chapter1, trash]) fireEvent.click(within(row(id)).getByRole('button', { name: 'Expand' }));
    act(() => void fireEvent.keyDown(row(trashedFolder), { key: 'Delete' }));
    expect(f.structure.node(trashedFolder)?.parentId).toBe(trash);
    act(() => void fireEvent.keyDown(row(f.id.scene1), { key: 'Delete' }));
    expect(f.structure.node(f.id.scene1)?.parentId).toBe(trash);
    expect(screen.getByText('“Arrival” moved to the trash.')).toBeTruthy();
    expect(within(row(f.id.scene2)).getByText('Conflict to resolve')).toBeTruthy();
  });

  it('follows the conflict marks when their members change, the kept rows included', async () => {
    const { f, row, conflicted } = await mount(() => '', (id) => [id.manuscript, id.part, id.chapter1]);
    const marked = (id: string) => within(row(id)).queryByText('Conflict to resolve') !== null;
    expect([marked(f.id.scene1), marked(f.id.scene2)]).toEqual([false, true]);
    conflicted.splice(0, 1, f.id.scene1);
    act(() => f.structure.updateNode(f.id.scene3, { title: 'Elsewhere' }));
    expect([marked(f.id.scene1), marked(f.id.scene2)]).toEqual([true, false]);
  });
});
