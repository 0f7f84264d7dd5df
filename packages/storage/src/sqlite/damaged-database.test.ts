// The account database damaged from outside, between two runs, and opened
// again through the real native commands: each kind of damage reads as what
// the writer is told, and the way out it offers works with nothing deleted.
import { closeSync, mkdirSync, openSync, readFileSync, rmSync, statSync, truncateSync, writeSync } from 'node:fs';
import { DatabaseSync } from 'node:sqlite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { CommandHost, hostDriver } from '../../test/command-host';
import { storageFailureKind, type StorageFailureKind } from './failure';
import { SqliteStorage } from './sqlite-storage';

let host: CommandHost;
beforeAll(() => {
  host = CommandHost.start();
});
afterAll(async () => {
  await host.stop();
});

const PAGE = 4096;
const UNSENT = Uint8Array.from([1, 2, 3]);

/** Bytes written over a file at an offset. */
function overwrite(file: string, offset: number, bytes: Uint8Array): void {
  const fd = openSync(file, 'r+');
  try {
    writeSync(fd, bytes, 0, bytes.length, offset);
  } finally {
    closeSync(fd);
  }
}

/** A deterministic scramble: the same "random" pages on every run. */
function noise(length: number): Uint8Array {
  const bytes = new Uint8Array(length);
  let seed = 0x2545f491;
  for (let i = 0; i < length; i += 1) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    bytes[i] = seed >>> 24;
  }
  return bytes;
}

const damages: [string, StorageFailureKind, (file: string) => void][] = [
  ['a file cut short', 'damaged', (file) => truncateSync(file, Math.floor(statSync(file).size / 2 / PAGE) * PAGE)],
  ['an overwritten header', 'damaged', (file) => overwrite(file, 0, noise(100))],
  ['random pages', 'damaged', (file) => overwrite(file, PAGE, noise(statSync(file).size - PAGE))],
  // 3 is no power of two: no page size SQLite can read.
  ['a broken page size', 'damaged', (file) => overwrite(file, 16, Uint8Array.from([0, 3]))],
  [
    'a folder in the file’s place',
    'unreachable',
    (file) => {
      rmSync(file);
      mkdirSync(file);
    },
  ],
  // The schema version lives at byte 60 of the header, big-endian.
  ['a newer schema version', 'newer', (file) => overwrite(file, 60, Uint8Array.from([0, 0, 0, 99]))],
  [
    'a dropped table',
    'damaged',
    (file) => {
      const db = new DatabaseSync(file);
      db.exec('DROP TABLE projects');
      db.close();
    },
  ],
];

let counter = 0;

/** A database holding a setting and one unsent change, closed, then damaged. */
async function damagedDatabase(damage: (file: string) => void): Promise<{ name: string; file: string }> {
  const name = `damaged-${(counter += 1)}`;
  const store = new SqliteStorage(hostDriver(host, name));
  await store.setSetting('sync.deviceId', 'appareil');
  await store.appendUpdate('doc:scene', UNSENT, { projectId: 'p1', hlc: 'h1' });
  store.close();
  await host.call('db_close', { name });
  const file = host.databaseFile(name);
  damage(file);
  return { name, file };
}

/** The store's first reads at start, as the library makes them; the failure they meet. */
async function openFailure(name: string): Promise<unknown> {
  const store = new SqliteStorage(hostDriver(host, name));
  try {
    await store.listProjects();
    await store.outboxSize();
    return null;
  } catch (error) {
    return error;
  } finally {
    store.close();
  }
}

const contentOf = (path: string): string =>
  statSync(path).isDirectory() ? 'un dossier' : readFileSync(path).toString('base64');

describe('a damaged account database', () => {
  it.each(damages)('%s reads as %s; setting it aside keeps it whole and the next open starts empty', async (_, kind, damage) => {
    const { name, file } = await damagedDatabase(damage);
    const before = contentOf(file);
    const failure = await openFailure(name);
    expect(storageFailureKind(failure), String(failure)).toBe(kind);
    // A failed open writes nothing to the file it could not read.
    expect(contentOf(file)).toBe(before);

    const kept = (await host.call('db_set_aside', { name })) as { path: string; name: string };
    expect(kept.name).toMatch(new RegExp(`^${name}\\.damaged-\\d{8}-\\d{6}(-\\d+)?\\.sqlite$`));
    expect(contentOf(kept.path)).toBe(before);

    const fresh = new SqliteStorage(hostDriver(host, name));
    expect(await fresh.listProjects()).toEqual([]);
    expect(await fresh.outboxSize()).toBe(0);
    expect(await fresh.getSetting('sync.deviceId')).toBeUndefined();
    fresh.close();
  });

  it('the unsent change stays in the file set aside, readable by anyone', async () => {
    const { name } = await damagedDatabase(damages.find(([label]) => label === 'a dropped table')![2]);
    const kept = (await host.call('db_set_aside', { name })) as { path: string };
    const db = new DatabaseSync(kept.path, { readOnly: true });
    const rows = db.prepare('SELECT doc_name, data FROM outbox').all();
    db.close();
    expect(rows.map((row) => [row['doc_name'], [...(row['data'] as Uint8Array)]])).toEqual([['doc:scene', [...UNSENT]]]);
  });
});
