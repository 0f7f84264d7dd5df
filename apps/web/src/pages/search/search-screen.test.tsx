import { contentOf, nodeFromJson } from '@ombrail/core';
import { MemoryStorage } from '@ombrail/storage';
import { screen, waitFor } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { createOrganisation } from '../../lib/organisation';
import { createWorkspace, type Workspace } from '../../lib/workspace/workspace';
import { mountProject } from '../../project/pages.fixture';
import { SearchPage } from './Search';

const made: Workspace[] = [];
const actEnvironment = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
afterEach(async () => {
  vi.restoreAllMocks();
  actEnvironment.IS_REACT_ACT_ENVIRONMENT = true;
  for (const workspace of made.splice(0)) await workspace.close().catch(() => undefined);
});

/** A project of three scenes, its search page open and its index ready. */
async function searchPage() {
  const workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0, onError: () => undefined, organisation: createOrganisation });
  made.push(workspace);
  const projectId = await workspace.createProject({ title: 'Nuit', type: 'blank', language: 'fr' });
  const open = await workspace.openProject(projectId);
  for (const [title, said] of [['Le phare', 'Le phare veille sur la côte.'], ['La phalène', 'Une phalène tourne autour de la lampe.'], ['Le port', 'Les voiles rentrent au port.']] as const) {
    const id = open.structure.addNode({ type: 'scene', title, position: { parentId: open.structure.roots().manuscript } });
    const text = await workspace.openText(projectId, open.structure.node(id)!.docId!);
    contentOf(text.doc).insert(0, [nodeFromJson({ type: 'paragraph', content: [{ type: 'text', text: said }] })]);
    await text.release();
  }
  await open.release();
  await mountProject(`/p/${projectId}/search`, workspace, { others: { search: ({ projectId: id }) => <SearchPage projectId={id!} /> } });
  await screen.findByText('Type to search the whole project.');
  // Keys come as the browser gives them, outside act: what a render leaves for later stays for later.
  actEnvironment.IS_REACT_ACT_ENVIRONMENT = false;
  const field = screen.getByRole('searchbox');
  // The screen's own status line (the frame has others).
  const status = () => document.querySelector('p[role="status"]')!.textContent;
  const type = (text: string) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(field, text);
    field.dispatchEvent(new Event('input', { bubbles: true }));
  };
  /** The key's own task over, and the microtasks in which the page renders what the key asks at once. */
  const keyTaskDone = async () => {
    for (let i = 0; i < 5; i += 1) await Promise.resolve();
  };
  const hits = () => [...document.querySelectorAll('.om-search-hits > li strong')].map((title) => title.textContent);
  return { field, status, type, keyTaskDone, hits };
}

test('a quick search shows its hits with the key that asked; after a slow one, typing goes first and the last query wins', async () => {
  const { field, status, type, keyTaskDone, hits } = await searchPage();
  // The page's clock moves by `step` at each reading: a search takes what the test says.
  let clock = performance.now();
  let step = 1;
  vi.spyOn(performance, 'now').mockImplementation(() => (clock += step));

  type('ph');
  await keyTaskDone();
  expect(status()).toBe('2 results for “ph”');
  expect(hits().sort()).toEqual(['La phalène', 'Le phare']);

  // Every search now takes 40 ms: the query after the next one is left to a later render.
  step = 40;
  type('pha');
  await keyTaskDone();
  expect(status()).toBe('2 results for “pha”');
  type('phar');
  await keyTaskDone();
  // The field shows the key at once; the results on screen stay until the slow query's render.
  expect(field).toHaveProperty('value', 'phar');
  expect(status()).toBe('2 results for “pha”');
  type('phare');
  type('phare ');
  await waitFor(() => expect(status()).toBe('1 result for “phare”'));
  expect(hits()).toEqual(['Le phare']);
  expect(field).toHaveProperty('value', 'phare ');
});
