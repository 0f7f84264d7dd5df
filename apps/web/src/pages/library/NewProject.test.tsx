import { MemoryStorage } from '@ombrail/storage';
import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { createWorkspace, type Workspace } from '../../lib/workspace/workspace';
import { mountProject } from '../../project/pages.fixture';
import { NewProjectPage } from './NewProject';

const made: Workspace[] = [];
afterEach(async () => {
  cleanup();
  for (const workspace of made.splice(0)) await workspace.close().catch(() => undefined);
});

async function mount(type: string | undefined, locale: 'fr' | 'en' = 'fr') {
  const real = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0 });
  made.push(real);
  const createProject = vi.fn(real.createProject);
  const workspace = { ...real, createProject };
  const form = () => <NewProjectPage {...(type !== undefined ? { type } : {})} />;
  const { router } = await mountProject('/projects/new', workspace, { outside: { 'projects/new': form } }, locale);
  return { router, createProject };
}

const field = (label: RegExp) => screen.getByLabelText(label) as HTMLInputElement | HTMLSelectElement;
const change = (label: RegExp, value: string) => act(async () => fireEvent.change(field(label), { target: { value } }));
const create = () => act(async () => fireEvent.submit(document.querySelector('form')!));

test('the proposed tone follows the type until the writer picks one', async () => {
  await mount('essay');
  expect(field(/^Type/).value).toBe('essay');
  expect(field(/^Couleur de la couverture/).value).toBe('sage');
  await change(/^Type/, 'stories');
  expect(field(/^Couleur de la couverture/).value).toBe('copper');
  await change(/^Couleur de la couverture/, 'night');
  await change(/^Type/, 'saga');
  expect(field(/^Couleur de la couverture/).value).toBe('night');
});

test('an address type that is not a project type opens a novel', async () => {
  await mount('poem');
  expect(field(/^Type/).value).toBe('novel');
});

test('what is sent: trimmed texts, the parsed goal, the interface language, and one project for two submits', async () => {
  const { router, createProject } = await mount(undefined, 'en');
  await change(/^Title/, '  Les Ombres ');
  await change(/^Subtitle/, ' A novel  ');
  await change(/^Word goal/, '80\u202f000');
  await act(async () => {
    fireEvent.submit(document.querySelector('form')!);
    fireEvent.submit(document.querySelector('form')!);
  });
  await vi.waitFor(() => expect(router.state.location.pathname).toMatch(/^\/p\/.+/));
  expect(createProject).toHaveBeenCalledTimes(1);
  expect(createProject.mock.calls[0]![0]).toEqual({
    title: 'Les Ombres', subtitle: 'A novel', type: 'novel', language: 'en', wordGoal: 80000, deadline: null, coverTone: 'blue',
  });
  expect(router.state.location.pathname).toBe(`/p/${await createProject.mock.results[0]!.value}`);
});

test.each([
  ['   ', '', /^Title/],
  ['Les Ombres', '12k', /^Word goal/],
])('title %j and goal %j: nothing is sent and the field in error takes the focus', async (title, goal, wrong) => {
  const { createProject } = await mount(undefined, 'en');
  await change(/^Title/, title);
  await change(/^Word goal/, goal);
  await create();
  expect(createProject).not.toHaveBeenCalled();
  expect(document.activeElement).toBe(field(wrong));
  expect(field(wrong).getAttribute('aria-invalid')).toBe('true');
});
