import { fireEvent, screen } from '@testing-library/react';
import { expect, test, vi } from 'vitest';
import type { Workspace } from '../../lib/workspace/workspace';
import { mountSettings } from './settings.fixture';
import { SettingsSyncPage } from './Sync';

const mount = (sync: Partial<Workspace['sync']>) => mountSettings(<SettingsSyncPage />, { sync });

test('offline: the forced sync is disabled and says why; without a storage estimate the space used is a row, no meter', async () => {
  vi.stubGlobal('navigator', { ...navigator, onLine: false, storage: undefined });
  const waiting = { status: 'offline' as const, pending: 1634, lastSyncAt: null, conflicts: 0, error: null };
  await mount({ state: () => waiting });
  expect((screen.getByRole('button', { name: 'Synchroniser' }) as HTMLButtonElement).disabled).toBe(true);
  expect(screen.getByText(/Disponible au retour du réseau\.$/)).toBeTruthy();
  // Changes wait: said without the count of internal updates the outbox holds.
  expect(screen.getByText(/Des modifications attendent d’être envoyées\./)).toBeTruthy();
  expect(await screen.findByText('2 Ko')).toBeTruthy();
  expect(screen.queryByRole('meter')).toBeNull();
});

test('a refused strategy shows the previous one again, with the failure', async () => {
  await mount({ strategy: () => 'crdt', setStrategy: () => Promise.reject(new Error('refused')) });
  const lww = screen.getAllByRole('radio')[1] as HTMLInputElement;
  fireEvent.click(lww);
  expect(await screen.findByText('La préférence n’a pas pu être enregistrée. Réessayez.')).toBeTruthy();
  expect((screen.getAllByRole('radio')[0] as HTMLInputElement).checked).toBe(true);
});
