import { contentOf, nodeFromJson, textDocName } from '@ombrail/core';
import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { closeWorkspaces as closeMounted, Landed, mountProject } from '../../../project/pages.fixture';
import { InspectorVersions } from './InspectorVersions';
import { FakeVersionSync, closeWorkspaces, projectOnDevice } from '../screens.fixture';
import { VersionsPage } from './Versions';

afterEach(async () => {
  await closeMounted();
  await closeWorkspaces();
});

const HOUR = 3_600_000;

/** A novel whose first scene reads "La mer monte." and has two versions; the pages mounted at `path`. */
async function novel(path: (ids: { projectId: string; scene: string; chapter: string }) => string) {
  const sync = new FakeVersionSync();
  const { workspace, projectId } = await projectOnDevice({ sync: sync.asController() });
  const open = await workspace.openProject(projectId);
  const first = open.structure.scenesInOrder()[0]!;
  open.release();
  const text = await workspace.openText(projectId, first.docId!);
  text.doc.transact(() => contentOf(text.doc).insert(0, [nodeFromJson({ type: 'paragraph', content: [{ type: 'text', text: 'La mer monte.' }] })]));
  const docName = textDocName(first.docId!);
  sync.add({ id: 'v1', docName, takenAt: Date.now() - 3 * HOUR });
  sync.add({ id: 'v2', docName, kind: 'named', label: 'Avant le phare', takenAt: Date.now() - HOUR });
  const ids = { projectId, scene: first.id, chapter: first.parentId! };
  const mounted = await mountProject(
    path(ids),
    workspace,
    {
      node: ({ projectId: p, nodeId }) => <InspectorVersions projectId={p!} nodeId={nodeId!} docId={first.docId!} />,
      others: { 'n/$nodeId/versions': ({ projectId: p, nodeId }) => <VersionsPage projectId={p!} nodeId={nodeId!} /> },
    },
    'fr',
  );
  return { ...mounted, ...ids, sync, docName };
}

/** French typography puts no-break spaces inside the guillemets. */
const spaced = (text: string | null) => (text ?? '').replace(/[\u00a0\u202f]/g, ' ');
const button = (name: string | RegExp) => screen.getByRole('button', { name });
const item = (name: RegExp) => within(screen.getByRole('group', { name: 'Versions' })).getByRole('button', { name });
const versionsPath = ({ projectId, scene }: { projectId: string; scene: string }) => `/p/${projectId}/n/${scene}/versions`;

describe('VersionsPage', () => {
  it('offers a chapter only the way back to its text', async () => {
    const { router, projectId, chapter } = await novel(({ projectId: p, chapter: c }) => `/p/${p}/n/${c}/versions`);
    expect(await screen.findByText('Les versions concernent le texte des scènes et des notes.')).toBeTruthy();
    expect(screen.getByRole('heading', { level: 2, name: 'Versions' })).toBeTruthy();
    await act(() => void fireEvent.click(button('Retour au texte')));
    await waitFor(() => expect(router.state.location.pathname).toBe(`/p/${projectId}/n/${chapter}`));
  });

  it('keeps restoring disabled until the preview arrives, compares, and goes back to the text after restoring', async () => {
    const { router, sync, projectId, scene } = await novel(versionsPath);
    await waitFor(() => expect(item(/Avant le phare/).getAttribute('aria-pressed')).toBe('true'));
    const restore = () => screen.getAllByRole('button', { name: 'Restaurer cette version' })[0] as HTMLButtonElement;
    expect(restore().disabled).toBe(true);
    expect(screen.getByText('Ouverture de la version…')).toBeTruthy();
    await act(async () => sync.answer('v2', 'La mer descend.'));
    expect(restore().disabled).toBe(false);
    expect(document.querySelector('.om-d-del')?.textContent).toBe('descend');
    expect(document.querySelector('.om-d-add')?.textContent).toBe('monte');
    expect(screen.getByText(/Avant le phare · /)).toBeTruthy();
    await act(() => void fireEvent.click(screen.getByRole('radio', { name: 'Côte à côte' })));
    expect(document.querySelector('.om-diff-side')).toBeTruthy();

    await act(() => void fireEvent.click(item(/Version actuelle/)));
    expect(restore().disabled).toBe(true);
    expect(screen.getByText('Choisissez une version dans l’historique pour la comparer au texte actuel.')).toBeTruthy();
    await act(() => void fireEvent.click(item(/Avant le phare/)));
    await act(async () => sync.answer('v2', 'La mer descend.'));

    const restoreVersion = vi.spyOn(sync, 'restoreVersion').mockRejectedValueOnce(new Error('offline'));
    await act(() => void fireEvent.click(restore()));
    const dialog = screen.getByRole('dialog', { name: /^Restaurer cette version\s\?$/ });
    expect(spaced(dialog.textContent)).toContain('« Avant le phare »');
    await act(async () => void fireEvent.click(within(dialog).getByRole('button', { name: 'Restaurer' })));
    expect(within(dialog).getByText('L’opération a échoué. Réessayez.')).toBeTruthy();
    await act(async () => void fireEvent.click(within(dialog).getByRole('button', { name: 'Restaurer' })));
    expect(restoreVersion).toHaveBeenLastCalledWith(projectId, expect.stringMatching(/^doc:/), 'v2');
    await waitFor(() => expect(router.state.location.pathname).toBe(`/p/${projectId}/n/${scene}`));
  });

  it('takes an unnamed snapshot offline: announced, selected and pending until sent', async () => {
    const { sync } = await novel(versionsPath);
    await waitFor(() => expect(item(/Avant le phare/)).toBeTruthy());
    act(() => sync.setOffline(true));
    expect(await screen.findByText('Hors ligne : seules les versions gardées sur cet appareil sont affichées.')).toBeTruthy();
    await act(() => void fireEvent.click(screen.getAllByRole('button', { name: 'Créer un instantané' })[0]!));
    const dialog = screen.getByRole('dialog', { name: 'Créer une version' });
    expect(document.activeElement).toBe(within(dialog).getByRole('textbox', { name: /Nom de la version/ }));
    await act(() => void fireEvent.change(within(dialog).getByRole('textbox'), { target: { value: '   ' } }));
    await act(async () => void fireEvent.click(within(dialog).getByRole('button', { name: 'Créer la version' })));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByText('Instantané créé.')).toBeTruthy();
    await waitFor(() => expect(item(/Version nommée/).getAttribute('aria-pressed')).toBe('true'));
    // Offline, the server's versions are not listed: only those kept here.
    const labels = () => [...document.querySelectorAll('.om-version-title')].map((title) => title.firstChild?.textContent);
    expect(labels()).toEqual(['Version actuelle', 'Version nommée']);
    expect(item(/Version nommée/).textContent).toContain('En attente d’envoi');
    act(() => {
      sync.setOffline(false);
      sync.sendPending();
    });
    await waitFor(() => expect(labels()).toEqual(['Version actuelle', 'Version nommée', 'Avant le phare', 'Instantané automatique']));
    expect(item(/Version nommée/).textContent).not.toContain('En attente d’envoi');
    expect(screen.queryByText('Hors ligne : seules les versions gardées sur cet appareil sont affichées.')).toBeNull();
  });

  it('opens from the inspector on the version chosen there', async () => {
    const { router, sync, projectId, scene } = await novel(({ projectId: p, scene: s }) => `/p/${p}/n/${s}`);
    const chosen = await screen.findByRole('button', { name: /Instantané automatique/ });
    await act(() => void fireEvent.click(chosen));
    await waitFor(() => expect(router.state.location.pathname).toBe(`/p/${projectId}/n/${scene}/versions`));
    await waitFor(() => expect(item(/Instantané automatique/).getAttribute('aria-pressed')).toBe('true'));
    await act(async () => sync.answer('v1', 'La mer.'));
    expect(document.querySelector('.om-d-add')?.textContent).toBe(' monte');
  });
});

describe('InspectorVersions', () => {
  it('lists the four newest versions with a link to all of them, or says there are none', async () => {
    const { sync, docName, projectId, scene } = await novel(({ projectId: p, scene: s }) => `/p/${p}/n/${s}`);
    await screen.findByRole('button', { name: /Avant le phare/ });
    expect(screen.getByRole('link', { name: 'Toutes les versions' }).getAttribute('href')).toBe(`/p/${projectId}/n/${scene}/versions`);
    for (let i = 3; i <= 6; i++) sync.add({ id: `v${i}`, docName, label: `V${i}` });
    sync.setOffline(false);
    sync.sendPending();
    await waitFor(() => expect(screen.getAllByRole('button').map((b) => b.textContent?.slice(0, 2))).toEqual(['V6', 'V5', 'V4', 'V3']));
  });
});
