import { MemoryStorage } from '@ombrail/storage';
import { act, cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { createOrganisation } from '../../lib/organisation';
import { createWorkspace, type Workspace } from '../../lib/workspace/workspace';
import { mountProject } from '../../project/pages.fixture';
import { ResearchPage } from './Research';

// The bibliography's formatting, counted: the real processor and styles load as they would.
const formatted = vi.hoisted(() => ({ calls: [] as string[] }));
vi.mock('@ombrail/core', async (original) => {
  const core = await original<typeof import('@ombrail/core')>();
  return {
    ...core,
    formatBibliography: (...args: Parameters<typeof core.formatBibliography>) => {
      formatted.calls.push(args[1]);
      return core.formatBibliography(...args);
    },
  };
});

const made: Workspace[] = [];
beforeEach(() => {
  formatted.calls.length = 0;
  localStorage.clear();
});
afterEach(async () => {
  cleanup();
  for (const workspace of made.splice(0)) await workspace.close().catch(() => undefined);
});

const pages = {
  others: {
    research: ({ projectId }: Record<string, string>) => <ResearchPage projectId={projectId!} />,
    'research/$sourceId': ({ projectId, sourceId }: Record<string, string>) => <ResearchPage projectId={projectId!} sourceId={sourceId} />,
  },
};

async function project() {
  const workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0, onError: () => undefined, organisation: createOrganisation });
  made.push(workspace);
  const projectId = await workspace.createProject({ title: 'Nuit', type: 'novel', language: 'fr' });
  return { workspace, projectId };
}

function setWidth(width: number) {
  (window as unknown as { happyDOM: { setInnerWidth(width: number): void } }).happyDOM.setInnerWidth(width);
}

test('a new book opens; trashed, it leaves for the list with an undo that restores it; a missing source says so', async () => {
  setWidth(1024);
  const { workspace, projectId } = await project();
  const { router } = await mountProject(`/p/${projectId}/research`, workspace, pages);
  await screen.findByText('No sources yet');

  fireEvent.click(screen.getAllByRole('button', { name: 'Add a source' })[0]!);
  fireEvent.click(await screen.findByRole('menuitem', { name: 'Book' }));
  const form = await screen.findByRole('dialog', { name: 'New book' });
  fireEvent.change(within(form).getByLabelText('Year', { exact: false }), { target: { value: '1910a' } });
  fireEvent.click(within(form).getByRole('button', { name: 'Add book' }));
  expect(within(form).getByText('A title is required.')).toBeTruthy();
  expect(within(form).getByText('Enter the year in digits (for example 1910).')).toBeTruthy();
  fireEvent.change(within(form).getByLabelText('Title', { exact: false }), { target: { value: ' Les Misérables ' } });
  fireEvent.change(within(form).getByLabelText('Authors', { exact: false }), { target: { value: 'Hugo, Victor' } });
  fireEvent.change(within(form).getByLabelText('Year', { exact: false }), { target: { value: '1862' } });
  fireEvent.click(within(form).getByRole('button', { name: 'Add book' }));

  await waitFor(() => expect(router.state.location.pathname).toMatch(new RegExp(`/p/${projectId}/research/[0-9a-z]{26}$`)));
  const viewer = await screen.findByRole('region', { name: 'Source' });
  await within(viewer).findByText('Hugo, 1862', { exact: false });
  expect(within(viewer).getByText('Victor Hugo')).toBeTruthy();

  fireEvent.click(within(viewer).getByRole('button', { name: 'Move to trash' }));
  await waitFor(() => expect(router.state.location.pathname).toBe(`/p/${projectId}/research`));
  const toasts = await screen.findByRole('region', { name: 'Research messages' });
  expect(within(toasts).getByText('“Les Misérables” is in the trash.')).toBeTruthy();
  await screen.findByText('No sources yet');
  fireEvent.click(within(toasts).getByRole('button', { name: 'Undo' }));
  await screen.findByRole('button', { name: /Les Misérables/ });
  expect(within(toasts).queryByText('“Les Misérables” is in the trash.')).toBeNull();

  await act(() => router.navigate({ to: `/p/${projectId}/research/01jzzzzzzzzzzzzzzzzzzzzzzz` }));
  await screen.findByRole('heading', { name: 'Source not found' });
  expect(screen.getByRole('button', { name: /Les Misérables/ })).toBeTruthy();
});

test('a style change formats the bibliography once; saving a quotation does not format it again', async () => {
  setWidth(1440);
  const { workspace, projectId } = await project();
  const open = await workspace.openProject(projectId);
  const { research } = workspace.organisation!.models(open.structure.doc);
  const sourceId = research.addSource({ kind: 'book', title: 'Les Misérables', csl: { type: 'book', title: 'Les Misérables', author: [{ family: 'Hugo', given: 'Victor' }] } });
  await mountProject(`/p/${projectId}/research/${sourceId}`, workspace, pages);
  const side = await screen.findByRole('complementary', { name: 'Quotes and bibliography' });
  await within(side).findByText(/Hugo, Victor/, {}, { timeout: 10_000 });
  expect(formatted.calls).toEqual(['chicago']);

  fireEvent.change(within(side).getByLabelText('Style'), { target: { value: 'apa' } });
  await waitFor(() => expect(formatted.calls).toEqual(['chicago', 'apa']));

  fireEvent.click(within(side).getByRole('button', { name: 'Add a quote' }));
  const dialog = await screen.findByRole('dialog', { name: 'New quote' });
  fireEvent.change(within(dialog).getByLabelText('Quote', { exact: false }), { target: { value: '  Il dormait.  ' } });
  fireEvent.change(within(dialog).getByLabelText('Locator', { exact: false }), { target: { value: 'p. 12' } });
  fireEvent.click(within(dialog).getByRole('button', { name: 'Save' }));
  await within(side).findByText('Il dormait.');
  expect(within(side).getByRole('heading', { name: 'Quotes · 1' })).toBeTruthy();
  expect(formatted.calls).toEqual(['chicago', 'apa']);
  expect(JSON.parse(localStorage.getItem(`ombrail.research.style.${projectId}`)!)).toBe('apa');
  await open.release();
});

test('a note typed and left before its pause is kept (the page asks before it is left, and writes it as it hides); a note source has no summary and no citation to copy', async () => {
  setWidth(1440);
  const { workspace, projectId } = await project();
  const open = await workspace.openProject(projectId);
  const { research } = workspace.organisation!.models(open.structure.doc);
  const noteId = research.addSource({ kind: 'note', title: 'Idées', notes: 'Avant' });
  research.addQuote({ sourceId: noteId, text: 'Une phrase.' });
  const { router } = await mountProject(`/p/${projectId}/research/${noteId}`, workspace, pages);
  const field = await screen.findByLabelText('Note text');
  expect(screen.queryByText('No bibliographic details.')).toBeNull();
  const side = screen.getByRole('complementary', { name: 'Quotes and bibliography' });
  await within(side).findByText('Une phrase.');
  expect(within(side).queryByRole('button', { name: 'Copy the in-text citation' })).toBeNull();

  const leaving = () => !window.dispatchEvent(new Event('beforeunload', { cancelable: true }));
  fireEvent.change(field, { target: { value: 'Avant, puis' } });
  expect(leaving()).toBe(true);
  act(() => void window.dispatchEvent(new Event('pagehide')));
  expect(research.source(noteId)!.notes).toBe('Avant, puis');
  // Asked still while the workspace writes it to the store, and no longer then.
  await waitFor(() => expect(leaving()).toBe(false));
  fireEvent.change(field, { target: { value: 'Avant, puis après' } });
  await act(() => router.navigate({ to: `/p/${projectId}/research` }));
  expect(research.source(noteId)!.notes).toBe('Avant, puis après');
  await open.release();
});
