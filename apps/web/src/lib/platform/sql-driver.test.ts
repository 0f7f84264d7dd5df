// @vitest-environment happy-dom
import { afterEach, expect, test } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../../test/fake-bridge';
import { createIpcDriver } from './sql-driver';

let bridge: FakeBridge;
afterEach(() => bridge?.remove());

test.each(['a b', '', 'x'.repeat(81), 'é', 'name\n', '../x'])('the database name %j is refused', (name) => {
  expect(() => createIpcDriver(name)).toThrow(`Nom de base refusé : ${name}`);
});

test('select and batch send encoded values and decode the rows', async () => {
  bridge = installFakeBridge((cmd) => (cmd === 'db_select' ? [{ a: { $b64: 'AAEC' }, b: 2 }] : [1, 0]));
  const driver = createIpcDriver('ombrail-u_1');
  expect(await driver.select('SELECT ?', [new Uint8Array([9])])).toEqual([{ a: new Uint8Array([0, 1, 2]), b: 2 }]);
  await driver.select('SELECT 1');
  expect(await driver.batch([{ sql: 'A', params: [null, 'x'] }, { sql: 'B' }])).toEqual([1, 0]);
  expect(bridge.calls).toEqual([
    { cmd: 'db_select', args: { name: 'ombrail-u_1', sql: 'SELECT ?', params: [{ $b64: 'CQ==' }] } },
    { cmd: 'db_select', args: { name: 'ombrail-u_1', sql: 'SELECT 1', params: [] } },
    {
      cmd: 'db_batch',
      args: { name: 'ombrail-u_1', statements: [{ sql: 'A', params: [null, 'x'] }, { sql: 'B', params: [] }] },
    },
  ]);
});

test('a select for large values asks for its blobs as bytes and takes them as they come', async () => {
  const bytes = new Uint8Array([7, 8, 9]);
  bridge = installFakeBridge(() => [{ data: { $b64: bytes } }]);
  const rows = await createIpcDriver('n').select('SELECT data FROM t WHERE id = ?', ['x'], { largeValues: true });
  expect(rows[0]!.data).toBe(bytes);
  expect(bridge.calls).toEqual([
    { cmd: 'db_select', args: { name: 'n', sql: 'SELECT data FROM t WHERE id = ?', params: ['x'] }, options: { bytes: true } },
  ]);
});

test('a number that is not finite is refused before any command', async () => {
  bridge = installFakeBridge();
  const driver = createIpcDriver('n');
  await expect(driver.select('SELECT ?', [Number.NaN])).rejects.toThrow('SQLite : nombre non fini');
  await expect(driver.batch([{ sql: 'A' }, { sql: 'B', params: [Infinity] }])).rejects.toThrow('SQLite : nombre non fini');
  expect(bridge.calls).toEqual([]);
});

test.each([
  ['select', { rows: 'not a list' }, 'SQLite : réponse inattendue de db_select'],
  ['select', [7], 'SQLite : ligne inattendue'],
  ['select', [{ a: { $b64: 'AA==', b: 1 } }], 'SQLite : valeur inattendue du pilote'],
  ['batch', [1, '2'], 'SQLite : réponse inattendue de db_batch'],
  ['batch', null, 'SQLite : réponse inattendue de db_batch'],
])('a %s answer of the wrong shape is refused: %j', async (method, answer, message) => {
  bridge = installFakeBridge(() => answer);
  const driver = createIpcDriver('n');
  const run = method === 'select' ? driver.select('SELECT 1') : driver.batch([{ sql: 'A' }]);
  await expect(run).rejects.toThrow(message);
});

test('close, destroy and size call their commands; a size that is not a number is 0', async () => {
  bridge = installFakeBridge((cmd) => (cmd === 'db_size' ? '12' : null));
  const driver = createIpcDriver('n');
  await driver.close();
  await driver.destroy();
  expect(await driver.size()).toBe(0);
  expect(bridge.calls.map((c) => [c.cmd, c.args])).toEqual([
    ['db_close', { name: 'n' }],
    ['db_destroy', { name: 'n' }],
    ['db_size', { name: 'n' }],
  ]);
});

test('a rejected command becomes an IpcError with its code', async () => {
  bridge = installFakeBridge(() => {
    throw { code: 'closing', message: 'base en cours de fermeture' };
  });
  await expect(createIpcDriver('n').select('SELECT 1')).rejects.toMatchObject({
    name: 'IpcError',
    code: 'closing',
    message: 'base en cours de fermeture',
  });
});
