// @vitest-environment happy-dom
import { afterEach, expect, test } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../../test/fake-bridge';
import { IpcError, call, guarded, toIpcError } from './ipc';

const FALLBACK = 'Erreur inattendue de l’application de bureau';

test.each([
  ['a command error', { code: 'io_error', message: 'dossier des bases : introuvable' }, 'io_error', 'dossier des bases : introuvable'],
  ['the plain text boom', 'boom', 'ipc_error', 'boom'],
  ['a blank message with a code', { code: 'internal', message: '  ' }, 'internal', 'internal'],
  ['a blank code', { code: ' ', message: 'm' }, 'ipc_error', 'm'],
  ['an object without code or message', {}, 'ipc_error', FALLBACK],
  ['an error', new Error('cassé'), 'ipc_error', 'cassé'],
  ['an error without message', new Error(''), 'ipc_error', FALLBACK],
  ['a blank text', ' \n', 'ipc_error', FALLBACK],
  ['undefined', undefined, 'ipc_error', FALLBACK],
  ['a number', 42, 'ipc_error', FALLBACK],
])('%s', (_, rejection, code, message) => {
  const error = toIpcError(rejection);
  expect(error).toBeInstanceOf(IpcError);
  expect([error.name, error.code, error.message, error.cause]).toEqual(['IpcError', code, message, rejection]);
});

test('an IpcError is kept as it is', () => {
  const error = new IpcError('x', 'y');
  expect(toIpcError(error)).toBe(error);
});

let bridge: FakeBridge | undefined;
afterEach(() => bridge?.remove());

test('call sends the arguments and turns a rejection into an IpcError', async () => {
  bridge = installFakeBridge((cmd) => {
    if (cmd === 'secret_get') throw { code: 'keyring_unavailable', message: 'trousseau du système indisponible' };
    return 'ok';
  });
  await expect(call('db_size', { name: 'n' })).resolves.toBe('ok');
  await expect(call('secret_get', { key: 'k' })).rejects.toMatchObject({ code: 'keyring_unavailable' });
  expect(bridge.calls).toEqual([
    { cmd: 'db_size', args: { name: 'n' } },
    { cmd: 'secret_get', args: { key: 'k' } },
  ]);
});

test('a facility promise keeps its value; its text rejection becomes an IpcError', async () => {
  await expect(guarded(Promise.resolve(3))).resolves.toBe(3);
  await expect(guarded(Promise.reject('Not allowed to open url x'))).rejects.toMatchObject({
    name: 'IpcError',
    code: 'ipc_error',
    message: 'Not allowed to open url x',
  });
});

test('without the native program, a call fails as an IpcError', async () => {
  await expect(call('app_info')).rejects.toBeInstanceOf(IpcError);
});
