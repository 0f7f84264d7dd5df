import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { WorkspaceProvider } from '../../lib/workspace';
import { PlatformProvider, webPlatform, type BackupConfig, type LocalBackup, type Updater } from '../../lib/platform';
import { createWorkspace, type Workspace } from '../../lib/workspace/workspace';
import { EVERY_HOURS, KEEP, choicesWith } from './backup-choices';
import { BackupCard } from './BackupCard';
import { ShortcutsCard, UpdatesCard, installPercent } from './desktop-cards';

const made: Workspace[] = [];
afterEach(async () => {
  cleanup();
  for (const workspace of made.splice(0)) await workspace.close().catch(() => undefined);
});

function mount(view: ReactElement) {
  const workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0 });
  made.push(workspace);
  render(
    <I18nProvider locale="fr">
      <PlatformProvider value={webPlatform}>
        <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
          <WorkspaceProvider userId="u1" workspace={workspace}>
            {view}
          </WorkspaceProvider>
        </QueryClientProvider>
      </PlatformProvider>
    </I18nProvider>,
  );
}

function fakeBackup(config: BackupConfig, overrides: Partial<LocalBackup> = {}): LocalBackup {
  return {
    getConfig: async () => config,
    setConfig: vi.fn(async () => undefined),
    chooseFolder: async () => null,
    runNow: vi.fn(async () => ({ path: '/b/x.db', name: 'x.db', size: 1, createdAt: 0 })),
    list: vi.fn(async () => []),
    restore: vi.fn(async () => undefined),
    lastRun: async () => null,
    setAside: vi.fn(async () => ({ path: '/db/x.damaged.sqlite', name: 'x.damaged.sqlite' })),
    ...overrides,
  };
}

const optionValues = (label: string) => within(screen.getByLabelText(label)).getAllByRole('option').map((option) => Number((option as HTMLOptionElement).value));

describe('backup choices', () => {
  it.each([
    [EVERY_HOURS, 36, [1, 6, 12, 24, 36, 48, 168]],
    [EVERY_HOURS, 24, [1, 6, 12, 24, 48, 168]],
    [KEEP, 100, [3, 5, 10, 20, 50, 100]],
    [KEEP, 1, [1, 3, 5, 10, 20, 50]],
  ])('%j with %i stored offers %j', (offered, current, shown) => {
    expect(choicesWith(offered, current)).toEqual(shown);
  });

  it('a stored 36 hours is shown selected among the choices; without a folder nothing can be backed up or listed', async () => {
    const backup = fakeBackup({ folder: null, everyHours: 36, keep: 10 });
    mount(<BackupCard backup={backup} />);
    const every = (await screen.findByLabelText('Fréquence')) as HTMLSelectElement;
    expect(optionValues('Fréquence')).toEqual([1, 6, 12, 24, 36, 48, 168]);
    expect(every.value).toBe('36');
    expect((screen.getByRole('button', { name: 'Sauvegarder maintenant' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText('Jamais')).toBeTruthy();
    expect(screen.queryByText('Sauvegardes disponibles')).toBeNull();
    expect(backup.list).not.toHaveBeenCalled();
  });

  it('a cancelled folder choice saves nothing and shows no error', async () => {
    const backup = fakeBackup({ folder: null, everyHours: 24, keep: 10 });
    mount(<BackupCard backup={backup} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Choisir…' }));
    await vi.waitFor(() => expect((screen.getByRole('button', { name: 'Choisir…' }) as HTMLButtonElement).disabled).toBe(false));
    expect(backup.setConfig).not.toHaveBeenCalled();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('back up now lists the new backup from its answer, rotated as the folder was, before the list is read again', async () => {
    const at = (hour: number) => ({ path: `/b/ombrail-${hour}.db`, name: `ombrail-${hour}.db`, size: 2048, createdAt: Date.UTC(2026, 0, 2, hour) });
    const made = at(12);
    let reads = 0;
    const backup = fakeBackup(
      { folder: '/b', everyHours: 24, keep: 2 },
      {
        runNow: vi.fn(async () => made),
        // The first read answers; the one after the backup never does.
        list: vi.fn(() => (reads++ === 0 ? Promise.resolve([at(11), at(10)]) : new Promise<never>(() => {}))),
      },
    );
    mount(<BackupCard backup={backup} />);
    const restores = () => screen.getAllByRole('button', { name: /^Restaurer la sauvegarde du / }).length;
    await waitFor(() => expect(restores()).toBe(2));
    fireEvent.click(screen.getByRole('button', { name: 'Sauvegarder maintenant' }));
    await waitFor(() => expect(screen.getByText(/ombrail-12\.db/)).toBeTruthy());
    expect(screen.getByText(/ombrail-11\.db/)).toBeTruthy();
    expect(screen.queryByText(/ombrail-10\.db/)).toBeNull();
    expect(backup.list).toHaveBeenCalledTimes(2);
  });

  it('a restore whose release fails shows the failure and leaves the dialog open', async () => {
    const entry = { path: '/b/ombrail-1.db', name: 'ombrail-1.db', size: 2048, createdAt: Date.UTC(2026, 0, 2, 10) };
    const backup = fakeBackup(
      { folder: '/b', everyHours: 24, keep: 10 },
      {
        list: vi.fn(async () => [entry]),
        restore: vi.fn(async (_path: string, before?: () => Promise<void>) => {
          await before?.();
          throw new Error('refused');
        }),
      },
    );
    mount(<BackupCard backup={backup} />);
    fireEvent.click(await screen.findByRole('button', { name: /^Restaurer la sauvegarde du / }));
    fireEvent.click(screen.getByRole('button', { name: 'Restaurer et redémarrer' }));
    expect(await screen.findByText('La restauration a échoué. Les données de cet appareil n’ont pas été modifiées.')).toBeTruthy();
    expect(backup.restore).toHaveBeenCalledWith(entry.path, expect.any(Function));
  });
});

describe('updates', () => {
  const updater = (check: Updater['check']): Updater => ({ check, install: vi.fn() });

  it.each([
    ['an unreachable server', () => Promise.reject(new Error('update_unreachable')), 'La recherche de mise à jour a échoué.'],
    ['nothing new', async () => null, 'Vous utilisez la dernière version.'],
    ['an update', async () => ({ version: '2.0.0', notes: 'Notes', date: null }), 'La version 2.0.0 est disponible.'],
  ])('a check that meets %s says so', async (_case, answer, shown) => {
    const check = vi.fn(answer);
    mount(<UpdatesCard updater={updater(check)} version="1.0.0" />);
    fireEvent.click(screen.getByRole('button', { name: 'Vérifier' }));
    expect(await screen.findByText(shown)).toBeTruthy();
    expect(check).toHaveBeenCalledWith({ reportFailure: true });
  });

  it.each([
    [0, null, 0],
    [512, 0, 0],
    [50, 200, 25],
    [300, 200, 100],
  ])('%i bytes of %s is %i %', (done, total, percent) => {
    expect(installPercent(done, total)).toBe(percent);
  });
});

it('lists the nine shortcuts, labels without their ellipsis, Ctrl on Linux', () => {
  mount(<ShortcutsCard os="linux" />);
  const lines = screen.getAllByRole('listitem');
  expect(lines).toHaveLength(9);
  const settings = lines.find((line) => line.textContent?.startsWith('Réglages'))!;
  expect(within(settings).getAllByText(/./, { selector: 'kbd' }).map((key) => key.textContent)).toEqual(['Ctrl', ',']);
  expect(settings.textContent).not.toContain('…');
  // The keys as the menu names them: « Maj+Ctrl+N ».
  const newProject = lines.find((line) => line.textContent?.startsWith('Nouveau projet'))!;
  expect(within(newProject).getAllByText(/./, { selector: 'kbd' }).map((key) => key.textContent)).toEqual(['Maj', 'Ctrl', 'N']);
});
