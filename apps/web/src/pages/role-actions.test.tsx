import type { CollabRole } from '@ombrail/core';
import { screen, waitFor } from '@testing-library/react';
import { afterEach, expect, test } from 'vitest';
import { closeWorkspaces as closeMounted, mountProject } from '../project/pages.fixture';
import { EntitiesPage } from './world/Entities';
import { EntityPage } from './world/Entity';
import { FakeVersionSync, closeWorkspaces, projectOnDevice } from './project/screens.fixture';
import { VersionsPage } from './project/versions/Versions';
import { ResearchPage } from './research/Research';

// The world's sheets, the research's sources and quotations and the texts'
// versions are changed only by the roles the server lets change them: a
// page never offers another role what would be applied on the device, kept
// there, and refused.

afterEach(async () => {
  await closeMounted();
  await closeWorkspaces();
});

/** A novel with a sheet, a note among the sources and a version of its first scene, seen by `role`. */
async function project(role: CollabRole) {
  const sync = new FakeVersionSync();
  const { workspace, projectId } = await projectOnDevice({ role, sync: sync.asController() });
  const open = await workspace.openProject(projectId);
  const scene = open.structure.scenesInOrder()[0]!;
  const { world, research } = workspace.organisation!.models(open.structure.doc);
  world.ensureDefaultTemplates('fr');
  const entityId = world.addEntity({ templateId: world.templates()[0]!.id, name: 'Anna' });
  const noteId = research.addSource({ kind: 'note', title: 'Carnet', notes: 'Marées' });
  await open.release();
  sync.add({ id: 'v1', docName: `doc:${scene.docId}` });
  return { workspace, projectId, scene: scene.id, noteId, entityId };
}

// What each page offers, by role: the owner and the co-author change the
// project directly; a proofreader suggests in the text only; a beta reader
// comments; a viewer reads.
const OFFERS: Record<CollabRole, boolean> = { owner: true, coauthor: true, editor: false, beta_reader: false, viewer: false };

test.each(Object.entries(OFFERS) as Array<[CollabRole, boolean]>)('as %s, world, research and versions actions offered: %s', async (role, offered) => {
  const { workspace, projectId, scene, noteId, entityId } = await project(role);
  const pages = {
    others: {
      entities: ({ projectId: p }: Record<string, string>) => <EntitiesPage projectId={p!} />,
      'entities/$entityId': ({ projectId: p, entityId: e }: Record<string, string>) => <EntityPage projectId={p!} entityId={e!} />,
      'research/$sourceId': ({ projectId: p, sourceId }: Record<string, string>) => <ResearchPage projectId={p!} sourceId={sourceId} />,
      'n/$nodeId/versions': ({ projectId: p, nodeId }: Record<string, string>) => <VersionsPage projectId={p!} nodeId={nodeId!} />,
    },
  };
  const shown = (name: string) => screen.queryAllByRole('button', { name }).length > 0;

  await mountProject(`/p/${projectId}/entities`, workspace, pages, 'fr');
  await screen.findAllByText('Anna');
  // The role is read from the project's record: wait until the page has it.
  await waitFor(() => expect(shown('Nouvelle fiche')).toBe(offered));
  expect(shown('Modèles de fiches')).toBe(offered);
  await closeMounted();

  await mountProject(`/p/${projectId}/entities/${entityId}`, workspace, pages, 'fr');
  const name = (await screen.findByDisplayValue('Anna')) as HTMLInputElement;
  await waitFor(() => expect(shown('Plus d’actions')).toBe(offered));
  expect([name.readOnly, shown('Ajouter un champ')]).toEqual([!offered, offered]);
  await closeMounted();

  await mountProject(`/p/${projectId}/research/${noteId}`, workspace, pages, 'fr');
  const notes = (await screen.findByDisplayValue('Marées')) as HTMLTextAreaElement;
  await waitFor(() => expect(shown('Importer')).toBe(offered));
  expect([shown('Capturer une page web'), shown('Ajouter une citation'), shown('Placer dans la corbeille'), notes.readOnly]).toEqual([offered, offered, offered, !offered]);
  await closeMounted();

  await mountProject(`/p/${projectId}/n/${scene}/versions`, workspace, pages, 'fr');
  await screen.findByRole('heading', { level: 2, name: 'Historique' });
  await waitFor(() => expect(shown('Créer un instantané')).toBe(offered));
  expect(shown('Restaurer cette version')).toBe(offered);
}, 60_000);
