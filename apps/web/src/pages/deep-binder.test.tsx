import { REMOTE_ORIGIN, newId } from '@ombrail/core';
import { MemoryStorage } from '@ombrail/storage';
import { act, screen, waitFor } from '@testing-library/react';
import { afterEach, expect, test } from 'vitest';
import * as Y from 'yjs';
import { createOrganisation } from '../lib/organisation';
import { createWorkspace, type Workspace } from '../lib/workspace/workspace';
import { closeWorkspaces, mountProject } from '../project/pages.fixture';
import { CorkboardPage } from './plan/Corkboard';
import { OutlinerPage } from './plan/Outliner';
import { TimelinePage } from './plan/Timeline';
import { EditorPage } from './project/editor/Editor';
import { ProjectHomePage } from './project/home/ProjectHome';
import { ResearchPage } from './research/Research';
import { SearchPage } from './search/Search';
import { EntitiesPage } from './world/Entities';

// A member's modified client nests 10,000 folders, each inside the previous
// one, with a scene at the bottom, and the project reaches this device: the
// project's pages still draw, and the scene at the bottom is found.

const made: Workspace[] = [];
afterEach(async () => {
  await closeWorkspaces();
  for (const workspace of made.splice(0)) await workspace.close().catch(() => undefined);
});

const DEPTH = 10_000;

/** The project as another device's client writes it: the fields it chooses, the rest left to the readers' defaults. */
async function deepProject() {
  // The project stays open across the pages, as it does while a writer moves between them.
  const workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 600_000, onError: () => undefined, organisation: createOrganisation });
  made.push(workspace);
  const projectId = await workspace.createProject({ title: 'Nuit', type: 'novel', language: 'fr' });
  const open = await workspace.openProject(projectId);
  const doc = open.structure.doc;
  const nodes = doc.getMap('nodes');
  const node = (fields: Record<string, unknown>) => {
    const map = new Y.Map<unknown>();
    for (const [key, value] of Object.entries(fields)) map.set(key, value);
    return map;
  };
  const sceneId = newId();
  let parentId = open.structure.roots().manuscript;
  doc.transact(() => {
    for (let i = 0; i < DEPTH; i++) {
      const id = newId();
      nodes.set(id, node({ id, type: 'folder', parentId, order: 'a0', title: `Dossier ${i}` }));
      parentId = id;
    }
    nodes.set(sceneId, node({ id: sceneId, type: 'scene', parentId, order: 'a0', title: 'Tout au fond', docId: newId() }));
  }, REMOTE_ORIGIN);
  await open.release();
  return { workspace, projectId, sceneId };
}

test('the pages of a project with a 10,000-deep binder draw, the scene at the bottom in its timeline and search', async () => {
  const { workspace, projectId, sceneId } = await deepProject();
  const { router } = await mountProject(`/p/${projectId}/`, workspace, {
    home: ({ projectId: id }) => <ProjectHomePage projectId={id!} />,
    node: ({ projectId: id, nodeId }) => <EditorPage projectId={id!} nodeId={nodeId!} />,
    others: {
      'plan/cork': ({ projectId: id }) => <CorkboardPage projectId={id!} />,
      'plan/outline': ({ projectId: id }) => <OutlinerPage projectId={id!} />,
      'plan/timeline': ({ projectId: id }) => <TimelinePage projectId={id!} />,
      entities: ({ projectId: id }) => <EntitiesPage projectId={id!} />,
      research: ({ projectId: id }) => <ResearchPage projectId={id!} />,
      search: ({ projectId: id }) => <SearchPage projectId={id!} q="fond" />,
    },
  });
  const shows = async (text: string) => {
    await waitFor(() => expect(screen.getAllByText(text, { exact: false }).length).toBeGreaterThan(0), { timeout: 30_000 });
    expect(screen.queryByText('Something went wrong', { exact: false })).toBeNull();
  };
  // The home lands on the first scene.
  await shows('Scène 1');
  // The pages that draw a row for each of the 10,000 folders (the scene's
  // binder opened down to it, the outline) are drawn in a real browser, where
  // the binder draws only the rows in view: deep-binder.chromium.test.ts.
  for (const [path, text] of [
    ['plan/timeline', 'Tout au fond'],
    ['entities', 'Sheets'],
    ['research', 'No sources yet'],
    ['search', 'Tout au fond'],
  ] as const) {
    await act(() => router.navigate({ to: `/p/${projectId}/${path}` as never }));
    await shows(text);
  }
  // The search leads to the scene at the bottom.
  expect(document.querySelector(`a[href$="/n/${sceneId}"]`)).not.toBeNull();
}, 300_000);
