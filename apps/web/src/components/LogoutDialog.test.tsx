import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { WorkspaceProvider } from '../lib/workspace';
import { createWorkspace, type Workspace } from '../lib/workspace/workspace';
import { LOGOUT_SYNC_TIMEOUT_MS, LogoutDialog } from './LogoutDialog';

const made: Workspace[] = [];
afterEach(async () => {
  cleanup();
  vi.useRealTimers();
  for (const workspace of made.splice(0)) await workspace.close().catch(() => undefined);
});

/** A workspace whose last sync attempt never ends (offline), its engine counting nothing held back. */
async function setup(unsent: { held: number; actions: number }) {
  const storage = new MemoryStorage();
  const real = createWorkspace('u1', storage, { releaseGraceMs: 0 });
  made.push(real);
  for (let i = 0; i < unsent.held; i += 1) await storage.appendUpdate('doc:held', new Uint8Array([0, 0]), { projectId: 'p1', hlc: `h${i}` });
  for (let i = 0; i < unsent.actions; i += 1) await storage.addAction({ id: `a${i}`, type: 'project.delete', projectId: `p${i}`, createdAt: 0 });
  const syncNow = vi.fn(() => new Promise<void>(() => undefined));
  const workspace = { ...real, sync: { ...real.sync, syncNow, state: () => ({ status: 'offline', pending: 0, lastSyncAt: null, conflicts: 0, error: null }) } } as Workspace;
  const logout = { mutate: vi.fn(), isPending: false };
  const onClose = vi.fn();
  vi.useFakeTimers();
  render(
    <I18nProvider locale="fr">
      <QueryClientProvider client={new QueryClient()}>
        <WorkspaceProvider userId="u1" workspace={workspace}>
          <LogoutDialog open onClose={onClose} logout={logout} />
        </WorkspaceProvider>
      </QueryClientProvider>
    </I18nProvider>,
  );
  return { workspace, logout, onClose, syncNow };
}

const status = () => screen.getByRole('status').textContent?.replace(/[\u00a0\u202f]/g, ' ');
const confirmButton = () => screen.getAllByRole('button').at(-1)! as HTMLButtonElement;

test('offline: checking until the limit, then that changes wait, counting none of the internal updates', async () => {
  const { syncNow } = await setup({ held: 2, actions: 1 });
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(syncNow).toHaveBeenCalledTimes(1);
  expect(status()).toBe('Envoi des dernières modifications…');
  expect(confirmButton().disabled).toBe(true);
  await act(() => vi.advanceTimersByTimeAsync(LOGOUT_SYNC_TIMEOUT_MS - 1));
  expect(status()).toBe('Envoi des dernières modifications…');
  await act(() => vi.advanceTimersByTimeAsync(1));
  expect(status()).toBe('Des modifications ne sont pas encore envoyées. Elles partiront à votre prochaine connexion sur cet appareil.');
  expect(confirmButton().textContent).toBe('Se déconnecter quand même');
  expect(confirmButton().className).toContain('om-btn--danger');
  expect(screen.queryByText(/vous les perdrez définitivement/)).toBeNull();
  fireEvent.click(screen.getByRole('checkbox'));
  expect(screen.getByText('En effaçant les données de cet appareil, vous les perdrez définitivement.')).toBeTruthy();
});

test('everything sent: a primary confirm that signs out with the box’s choice', async () => {
  const { workspace, logout, onClose } = await setup({ held: 0, actions: 0 });
  await act(() => vi.advanceTimersByTimeAsync(LOGOUT_SYNC_TIMEOUT_MS));
  expect(status()).toBe('Tout est envoyé. Vos projets restent sur cet appareil pour votre prochaine connexion.');
  expect(confirmButton().className).toContain('om-btn--primary');
  fireEvent.click(confirmButton());
  expect(onClose).toHaveBeenCalled();
  expect(logout.mutate).toHaveBeenCalledWith({ workspace, wipe: false });
});
