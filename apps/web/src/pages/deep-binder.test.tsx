import { MemoryStorage } from '@ombrail/storage';
import { act, screen, waitFor } from '@testing-library/react';
import { afterEach, expect, test } from 'vitest';
import { createOrganisation } from '../lib/organisation';
import { createWorkspace, type Workspace } from '../lib/workspace/workspace';
import { closeWorkspaces, mountProject } from '../project/pages.fixture';
import { deepProject } from './deep-binder.fixture';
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


/** The deep project in a workspace of its own, kept open across the pages as a writer moving between them keeps it. */
async function deepWorkspace() {
  const workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 600_000, onError: () => undefined, organisation: createOrganisation });
  made.push(workspace);
  return { workspace, ...(await deepProject(workspace)) };
}

test('the pages of a project with a 10,000-deep binder draw, the scene at the bottom in its timeline and search', async () => {
  const { workspace, projectId, sceneId } = await deepWorkspace();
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
