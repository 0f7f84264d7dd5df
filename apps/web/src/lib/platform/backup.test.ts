// @vitest-environment happy-dom
import { afterEach, expect, test } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../../test/fake-bridge';
import { createLocalBackup, normalizeConfig } from './backup';

test.each([
  ['a blank folder, 0.4 hours, 250 kept', { folder: '  ', everyHours: 0.4, keep: 250 }, { folder: null, everyHours: 1, keep: 100 }],
  ['values out of reach', { folder: '/b', everyHours: 500, keep: -3 }, { folder: '/b', everyHours: 168, keep: 1 }],
  ['values not finite or missing', { folder: 3, everyHours: Number.NaN, keep: '7' }, { folder: null, everyHours: 24, keep: 10 }],
  ['nothing at all', null, { folder: null, everyHours: 24, keep: 10 }],
  ['halves rounded', { folder: ' /a ', everyHours: 2.5, keep: 9.49 }, { folder: ' /a ', everyHours: 3, keep: 9 }],
])('normalizeConfig: %s', (_, input, output) => {
  expect(normalizeConfig(input as never)).toEqual(output);
});

const entry = (path: string, createdAt: number) => ({ path, name: path.slice(1), size: 10, createdAt });

let bridge: FakeBridge;
afterEach(() => bridge?.remove());

test('backups are listed newest first; an entry of the wrong shape is refused', async () => {
  let answer: unknown = [entry('/old', 1), entry('/new', 3), entry('/mid', 2)];
  bridge = installFakeBridge(() => answer);
  const backup = createLocalBackup(() => 'ombrail-u');
  expect((await backup.list()).map((e) => e.path)).toEqual(['/new', '/mid', '/old']);
  expect(await backup.lastRun()).toBe(3);
  answer = [{ ...entry('/x', 1), size: '10' }];
  await expect(backup.list()).rejects.toThrow('Sauvegarde : réponse inattendue');
  expect(await backup.lastRun()).toBeNull();
  expect(bridge.callsOf('backup_list')[0]?.args).toEqual({ name: 'ombrail-u' });
});

test('restoring a path that is not listed never reaches the restore command', async () => {
  bridge = installFakeBridge(() => [entry('/a/ombrail-u-1.sqlite', 1)]);
  let released = false;
  const backup = createLocalBackup(() => 'ombrail-u');
  await expect(
    backup.restore('/a/../a/ombrail-u-1.sqlite', async () => {
      released = true;
    }),
  ).rejects.toThrow('Sauvegarde inconnue');
  expect(released).toBe(false);
  expect(bridge.callsOf('backup_restore')).toEqual([]);

  await backup.restore('/a/ombrail-u-1.sqlite', async () => {
    released = true;
  });
  expect(released).toBe(true);
  expect(bridge.callsOf('backup_restore')[0]?.args).toEqual({ name: 'ombrail-u', path: '/a/ombrail-u-1.sqlite' });
});

test('with no database opened, the operations that need one are refused', async () => {
  bridge = installFakeBridge(() => ({ folder: '/b', everyHours: 0, keep: 3 }));
  const backup = createLocalBackup(() => null);
  await expect(backup.runNow()).rejects.toThrow('Aucune base ouverte sur cet appareil');
  await expect(backup.list()).rejects.toThrow('Aucune base ouverte sur cet appareil');
  await expect(backup.setAside()).rejects.toThrow('Aucune base ouverte sur cet appareil');
  expect(await backup.getConfig()).toEqual({ folder: '/b', everyHours: 1, keep: 3 });
  await backup.setConfig({ folder: '', everyHours: 12, keep: 400 });
  expect(bridge.callsOf('backup_config_set')[0]?.args).toEqual({ config: { folder: null, everyHours: 12, keep: 100 } });
});
