// @vitest-environment happy-dom
import { afterEach, expect, test } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../../test/fake-bridge';
import { createUpdater } from './updater';

let bridge: FakeBridge;
afterEach(() => bridge?.remove());

test('check answers the update found, null for none, and rejects only on request when the server cannot be asked', async () => {
  const answers: unknown[] = [
    { rid: 1, currentVersion: '1.0.0', version: '1.2.0', notes: 'Notes', date: '2026-12-01' },
    { rid: 2, version: '1.3.0' },
    null,
  ];
  bridge = installFakeBridge((cmd) => {
    if (cmd !== 'plugin:updater|check') return null;
    if (answers.length === 0) throw 'serveur injoignable';
    return answers.shift();
  });
  const updater = createUpdater();
  expect(await updater.check()).toEqual({ version: '1.2.0', notes: 'Notes', date: '2026-12-01' });
  expect(await updater.check()).toEqual({ version: '1.3.0', notes: null, date: null });
  expect(await updater.check()).toBeNull();
  await expect(updater.check({ reportFailure: true })).rejects.toMatchObject({ name: 'IpcError' });
  expect(await updater.check()).toBeNull();
  // Each update replaced by another answer was released.
  expect(bridge.callsOf('plugin:resources|close').map((c) => c.args)).toEqual([{ rid: 1 }, { rid: 2 }]);
});

test('install reports the bytes as they come, then restarts the program', async () => {
  bridge = installFakeBridge((cmd) => {
    if (cmd === 'plugin:updater|check') return { rid: 7, version: '2.0.0' };
    if (cmd === 'plugin:updater|download_and_install') {
      bridge.emit('updater-progress', { rid: 7, event: 'Started', data: { contentLength: 100 } });
      bridge.emit('updater-progress', { rid: 7, event: 'Progress', data: { chunkLength: 60 } });
      bridge.emit('updater-progress', { rid: 6, event: 'Progress', data: { chunkLength: 5 } });
      bridge.emit('updater-progress', { rid: 7, event: 'Progress', data: { chunkLength: 30 } });
      bridge.emit('updater-progress', { rid: 7, event: 'Finished' });
    }
    return null;
  });
  const updater = createUpdater();
  await updater.check();
  const progress: [number, number | null][] = [];
  await updater.install((done, total) => progress.push([done, total]));
  expect(progress).toEqual([[0, 100], [60, 100], [90, 100], [100, 100]]);
  expect(bridge.callsOf('plugin:updater|download_and_install')[0]?.args).toEqual({ rid: 7 });
  expect(bridge.calls.at(-1)?.cmd).toBe('plugin:process|restart');
});

test('install without an update is refused; a failed install does not restart', async () => {
  let available = false;
  bridge = installFakeBridge((cmd) => {
    if (cmd === 'plugin:updater|check') return available ? { rid: 3, version: '2.0.0' } : null;
    if (cmd === 'plugin:updater|download_and_install') throw 'signature refusée';
    return null;
  });
  const updater = createUpdater();
  await expect(updater.install()).rejects.toThrow('Aucune mise à jour disponible');
  available = true;
  await expect(updater.install()).rejects.toMatchObject({ name: 'IpcError', code: 'ipc_error', message: 'signature refusée' });
  expect(bridge.callsOf('plugin:process|restart')).toEqual([]);
});
