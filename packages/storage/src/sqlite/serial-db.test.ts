import { describe, expect, it } from 'vitest';
import type { SqlDriver } from './driver';
import { SQLITE_SCHEMA_VERSION } from './schema';
import { SerialDb } from './serial-db';

/** A driver of a database already at the current version that logs every call. */
function loggingDriver(log: string[]): SqlDriver {
  return {
    select: async (sql) => {
      log.push(sql);
      return sql === 'PRAGMA user_version' ? [{ user_version: SQLITE_SCHEMA_VERSION }] : [];
    },
    batch: async (statements) => {
      log.push(...statements.map((s) => s.sql));
      return statements.map(() => 1);
    },
    close: async () => void log.push('close'),
    destroy: async () => void log.push('destroy'),
    size: async () => 0,
  };
}

describe('SerialDb', () => {
  it('runs operations one at a time in call order, a failure blocking nothing', async () => {
    const log: string[] = [];
    const db = new SerialDb(loggingDriver(log));
    let open!: () => void;
    const gate = new Promise<void>((resolve) => (open = resolve));
    const first = db.run(async (driver) => {
      await driver.select('first read');
      await gate;
      await driver.batch([{ sql: 'first write' }]);
    });
    const failing = db.run(async () => {
      log.push('second');
      throw new Error('échec');
    });
    const third = db.read('third');
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(log).toEqual(['PRAGMA user_version', 'first read']);
    open();
    await first;
    await expect(failing).rejects.toThrow('échec');
    await third;
    expect(log).toEqual(['PRAGMA user_version', 'first read', 'first write', 'second', 'third']);
  });

  it('closes once the queue is empty and refuses later operations', async () => {
    const log: string[] = [];
    const db = new SerialDb(loggingDriver(log));
    const queued = db.write([{ sql: 'queued' }]);
    db.close();
    db.close();
    await expect(db.read('late')).rejects.toThrow(/^SqliteStorage fermé$/);
    await queued;
    const destroyed = db.destroy();
    expect(db.destroy()).toBe(destroyed);
    await destroyed;
    expect(log).toEqual(['PRAGMA user_version', 'queued', 'close', 'destroy']);
    await expect(db.read('late')).rejects.toThrow(/^SqliteStorage supprimé$/);
  });

  it('checks the schema ahead of the first operation when prepared, and again at that operation after a failed check', async () => {
    const log: string[] = [];
    const db = new SerialDb(loggingDriver(log));
    db.prepare();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(log).toEqual(['PRAGMA user_version']);
    await db.read('first');
    expect(log).toEqual(['PRAGMA user_version', 'first']);

    const failing: string[] = [];
    const driver = loggingDriver(failing);
    let refuse = true;
    const flaky = new SerialDb({
      ...driver,
      select: (sql, params) => (sql === 'PRAGMA user_version' && refuse ? Promise.reject(new Error('occupée')) : driver.select(sql, params)),
    });
    flaky.prepare();
    await new Promise((resolve) => setTimeout(resolve, 0));
    refuse = false;
    await flaky.read('first');
    expect(failing).toEqual(['PRAGMA user_version', 'first']);
  });

  it('sends writes waiting their turn one after another as one batch, in call order, never past another operation', async () => {
    const batches: string[][] = [];
    const log: string[] = [];
    const driver = loggingDriver(log);
    const db = new SerialDb({ ...driver, batch: (statements) => (batches.push(statements.map((s) => s.sql)), driver.batch(statements)) });
    let open!: () => void;
    const gate = new Promise<void>((resolve) => (open = resolve));
    const busy = db.run(() => gate);
    const done = [db.write([{ sql: 'a1' }, { sql: 'a2' }]), db.write([{ sql: 'b' }]), db.read('read'), db.write([{ sql: 'c' }]), db.write([{ sql: 'd' }])];
    open();
    await busy;
    await Promise.all(done);
    expect(batches).toEqual([['a1', 'a2', 'b'], ['c', 'd']]);
    expect(log).toEqual(['PRAGMA user_version', 'a1', 'a2', 'b', 'read', 'c', 'd']);
  });

  it('gives each write of a failed group its own answer, storing the others', async () => {
    const stored: string[] = [];
    const db = new SerialDb({
      ...loggingDriver([]),
      // As the native batch: all or nothing.
      batch: async (statements) => {
        if (statements.some((s) => s.sql === 'bad')) throw new Error('contrainte');
        stored.push(...statements.map((s) => s.sql));
        return statements.map(() => 1);
      },
    });
    let open!: () => void;
    const gate = new Promise<void>((resolve) => (open = resolve));
    const busy = db.run(() => gate);
    const answers = [db.write([{ sql: 'first' }]), db.write([{ sql: 'bad' }]), db.write([{ sql: 'last' }])].map((write) =>
      write.then(() => 'stored', (error: Error) => error.message),
    );
    open();
    await busy;
    expect(await Promise.all(answers)).toEqual(['stored', 'contrainte', 'stored']);
    expect(stored).toEqual(['first', 'last']);
  });
});
