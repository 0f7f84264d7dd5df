import { CodedError } from '@ombrail/core';
import { I18nProvider } from '@ombrail/i18n/react';
import type { StorageFailureKind } from '@ombrail/storage/failure';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import type { BackupEntry, LocalBackup } from '../lib/platform';
import { StorageFailureScreen } from './StorageFailureScreen';

afterEach(cleanup);

const KEPT = '/home/ada/.local/share/app.ombrail.desktop/db/ombrail-u1.damaged-20260105-091500.sqlite';
const entry = (name: string, createdAt: number): BackupEntry => ({ path: `/sauvegardes/${name}`, name, size: 4096, createdAt });
const NEWEST = entry('ombrail-u1-20260104-120000.sqlite', Date.UTC(2026, 0, 4, 12));
const OLDER = entry('ombrail-u1-20260102-120000.sqlite', Date.UTC(2026, 0, 2, 12));

/** The desktop's backups as the platform hands them over, each call recorded in order. */
function desktopBackup(list: () => Promise<BackupEntry[]>, setAside: () => Promise<{ path: string; name: string }>) {
  const calls: string[] = [];
  const backup = {
    list,
    setAside: vi.fn(async () => {
      calls.push('setAside');
      return setAside();
    }),
    restore: vi.fn(async (path: string, before?: () => Promise<void>) => {
      await before?.();
      calls.push(`restore ${path}`);
    }),
  } as unknown as LocalBackup;
  return { backup, calls };
}

function show(kind: StorageFailureKind, backup: LocalBackup) {
  const onRetry = vi.fn();
  const onRestart = vi.fn();
  render(
    <I18nProvider locale="fr">
      <QueryClientProvider client={new QueryClient()}>
        <StorageFailureScreen kind={kind} error={new CodedError('sql_error', 'database disk image is malformed')} backup={backup} onRetry={onRetry} onRestart={onRestart} />
      </QueryClientProvider>
    </I18nProvider>,
  );
  return { onRetry, onRestart };
}

const kept = async () => ({ path: KEPT, name: 'ombrail-u1.damaged-20260105-091500.sqlite' });
const ASIDE = 'Mettre le fichier de côté et repartir';

test.each([
  ['damaged', 'Les données de cet appareil sont endommagées', true],
  ['unreachable', 'Les données de cet appareil sont inaccessibles', true],
  ['newer', 'Ces données viennent d’une version plus récente d’Ombrail', false],
] as const)('%s: « %s », retry, the backups, setting aside up front: %s', async (kind, title, asideUpFront) => {
  const { backup } = desktopBackup(async () => [NEWEST, OLDER], kept);
  const { onRetry } = show(kind, backup);
  expect(screen.getByRole('heading', { level: 1 }).textContent).toBe(title);
  expect(screen.getByText('Détail : database disk image is malformed')).toBeTruthy();
  fireEvent.click(screen.getByRole('button', { name: 'Réessayer' }));
  expect(onRetry).toHaveBeenCalledTimes(1);
  const restores = await screen.findAllByRole('button', { name: /^Restaurer la sauvegarde du/ });
  expect(restores.map((button) => button.getAttribute('aria-label'))).toEqual([
    expect.stringContaining('4 janvier 2026'),
    expect.stringContaining('2 janvier 2026'),
  ]);
  // A file a newer program made is sound: setting it aside waits behind « Autres choix ».
  const aside = screen.getByRole('button', { name: ASIDE });
  expect(aside.closest('details') === null).toBe(asideUpFront);
});

test('setting aside asks first, says the file is kept, then shows where and starts again', async () => {
  const { backup } = desktopBackup(async () => [], kept);
  const { onRetry, onRestart } = show('damaged', backup);
  expect(await screen.findByText('Aucune sauvegarde de cet appareil.')).toBeTruthy();
  fireEvent.click(screen.getByRole('button', { name: ASIDE }));
  const dialog = screen.getByRole('dialog');
  expect(dialog.textContent).toContain('rien n’est effacé');
  expect(dialog.textContent).toContain('restent dans ce fichier');
  fireEvent.click(within(dialog).getByRole('button', { name: 'Annuler' }));
  expect(backup.setAside).not.toHaveBeenCalled();

  fireEvent.click(screen.getByRole('button', { name: ASIDE }));
  fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Mettre de côté' }));
  expect((await screen.findByRole('heading', { level: 1 })).textContent).toBe('Le fichier est mis de côté');
  expect(screen.getByText(KEPT)).toBeTruthy();
  expect(onRestart).not.toHaveBeenCalled();
  fireEvent.click(screen.getByRole('button', { name: 'Continuer' }));
  expect(onRestart).toHaveBeenCalledTimes(1);
  expect(onRetry).not.toHaveBeenCalled();
});

test('a set-aside that fails says why and leaves the screen as it was', async () => {
  const { backup } = desktopBackup(async () => [], () => Promise.reject(new CodedError('io_error', 'mise de côté de la base : PermissionDenied')));
  show('unreachable', backup);
  fireEvent.click(screen.getByRole('button', { name: ASIDE }));
  fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Mettre de côté' }));
  expect(await screen.findByText('Le fichier n’a pas pu être mis de côté (mise de côté de la base : PermissionDenied).')).toBeTruthy();
  expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Les données de cet appareil sont inaccessibles');
});

test.each([
  ['sets the damaged file aside first, then restores', kept, ['setAside', `restore ${OLDER.path}`], null],
  ['restores when there was no file to keep', () => Promise.reject(new CodedError('db_not_found', 'aucune base locale à mettre de côté')), ['setAside', `restore ${OLDER.path}`], null],
  [
    'never restores over a file it could not keep',
    () => Promise.reject(new CodedError('io_error', 'mise de côté de la base : ReadOnlyFilesystem')),
    ['setAside'],
    'La sauvegarde n’a pas pu être restaurée (mise de côté de la base : ReadOnlyFilesystem).',
  ],
] as const)('a chosen backup, after a confirm: %s', async (_, setAside, expected, failure) => {
  const { backup, calls } = desktopBackup(async () => [NEWEST, OLDER], setAside);
  show('damaged', backup);
  const [, older] = await screen.findAllByRole('button', { name: /^Restaurer la sauvegarde du/ });
  fireEvent.click(older!);
  const dialog = screen.getByRole('dialog');
  expect(dialog.textContent).toContain('2 janvier 2026');
  expect(calls).toEqual([]);
  fireEvent.click(within(dialog).getByRole('button', { name: 'Restaurer' }));
  if (failure) expect(await screen.findByText(failure)).toBeTruthy();
  else await vi.waitFor(() => expect(calls).toHaveLength(expected.length));
  expect(calls).toEqual(expected);
});

test('backups that cannot be listed say so; the other ways out stay', async () => {
  const { backup } = desktopBackup(() => Promise.reject(new CodedError('backup_folder_missing', 'dossier de sauvegarde introuvable')), kept);
  show('damaged', backup);
  expect(await screen.findByText('Les sauvegardes de cet appareil ne peuvent pas être lues.')).toBeTruthy();
  expect(screen.getByRole('button', { name: ASIDE })).toBeTruthy();
  expect(screen.getByRole('button', { name: 'Réessayer' })).toBeTruthy();
});
