import { CodedError, serialQueue } from '@ombrail/core';
import type { StorageErrorCode } from '../types';
import type { SqlDriver, SqlRow, SqlStatement, SqlValue } from './driver';
import { migrate } from './schema';

type State = 'open' | 'closed' | 'destroyed';

/** Writes that follow each other in the queue, sent together when their turn comes. */
interface WriteGroup {
  writes: { statements: SqlStatement[]; settle: (failure?: { error: unknown }) => void }[];
}

const ignore = (): void => {};

/**
 * The queue in front of one store's driver. Commands sent one after another
 * may reach the native side in another order, and an operation that reads
 * then writes must see no write of the same store in between: operations run
 * here one at a time, in call order, the schema made sure of first. Writes
 * that wait their turn one after another (a writer typing while the store is
 * busy) go to the driver as one batch when that turn comes: each is sent no
 * later than it would have been alone, in the same order, in fewer round trips.
 */
export class SerialDb {
  private readonly queue = serialQueue();
  private migration: Promise<void> | undefined;
  private state: State = 'open';
  private closing: Promise<void> | undefined;
  private destruction: Promise<void> | undefined;
  /** The group a new write joins: queued, not yet started, nothing queued after it. */
  private openGroup: WriteGroup | undefined;

  constructor(private readonly driver: SqlDriver) {}

  run<T>(task: (driver: SqlDriver) => Promise<T>): Promise<T> {
    if (this.state !== 'open') return Promise.reject(this.refusal());
    // Whatever is queued after this task waits for it: no later write joins an earlier group.
    this.openGroup = undefined;
    // A failure belongs to its own caller and never blocks the queue.
    return this.queue(() => this.ensureSchema().then(() => task(this.driver)));
  }

  /**
   * Opens the database and checks its schema now, ahead of the first
   * operation, which then does not wait for them. A failure here is met
   * again, and reported, by that operation.
   */
  prepare(): void {
    if (this.state === 'open') this.queue(() => this.ensureSchema()).catch(ignore);
  }

  read(sql: string, params?: SqlValue[]): Promise<SqlRow[]> {
    return this.run((driver) => driver.select(sql, params));
  }

  write(statements: SqlStatement[]): Promise<void> {
    if (this.state !== 'open') return Promise.reject(this.refusal());
    const done = new Promise<void>((resolve, reject) => {
      const settle = (failure?: { error: unknown }) => (failure ? reject(failure.error) : resolve());
      if (this.openGroup) {
        this.openGroup.writes.push({ statements, settle });
        return;
      }
      const group: WriteGroup = { writes: [{ statements, settle }] };
      this.openGroup = group;
      void this.queue(async () => {
        // Its turn: later writes start a group of their own.
        if (this.openGroup === group) this.openGroup = undefined;
        try {
          await this.ensureSchema();
        } catch (error) {
          for (const write of group.writes) write.settle({ error });
          return;
        }
        await this.sendGroup(this.driver, group);
      });
    });
    return done;
  }

  /**
   * One batch for the whole group; when it fails (a batch keeps nothing of a
   * failure), each write again alone, so each caller has its own answer.
   */
  private async sendGroup(driver: SqlDriver, group: WriteGroup): Promise<void> {
    const { writes } = group;
    if (writes.length > 1) {
      try {
        await driver.batch(writes.flatMap((write) => write.statements));
        for (const write of writes) write.settle();
        return;
      } catch {
        // Told apart below.
      }
    }
    for (const write of writes) {
      try {
        await driver.batch(write.statements);
        write.settle();
      } catch (error) {
        write.settle({ error });
      }
    }
  }

  private refusal(): CodedError<StorageErrorCode> {
    return this.state === 'closed'
      ? new CodedError<StorageErrorCode>('store_closed', 'SqliteStorage fermé')
      : new CodedError<StorageErrorCode>('store_destroyed', 'SqliteStorage supprimé');
  }

  close(): void {
    if (this.state !== 'open') return;
    this.state = 'closed';
    this.openGroup = undefined;
    this.closing = this.queue(() => this.driver.close());
    // Held for destroy, reported nowhere else.
    this.closing.catch(ignore);
  }

  destroy(): Promise<void> {
    this.destruction ??= this.startDestruction();
    return this.destruction;
  }

  private async startDestruction(): Promise<void> {
    this.state = 'destroyed';
    this.openGroup = undefined;
    await this.queue(async () => undefined);
    // A failed close means the connection may still be open: delete nothing.
    if (this.closing) await this.closing;
    await this.driver.destroy();
  }

  private async ensureSchema(): Promise<void> {
    this.migration ??= migrate(this.driver);
    try {
      await this.migration;
    } catch (error) {
      this.migration = undefined;
      throw error;
    }
  }
}
