import { CodedError, serialQueue } from '@ombrail/core';
import type { StorageErrorCode } from '../types';
import type { SqlDriver, SqlRow, SqlStatement, SqlValue } from './driver';
import { migrate } from './schema';

type State = 'open' | 'closed' | 'destroyed';

const ignore = (): void => {};

/**
 * The queue in front of one store's driver. Commands sent one after another
 * may reach the native side in another order, and an operation that reads
 * then writes must see no write of the same store in between: operations run
 * here one at a time, in call order, the schema made sure of first.
 */
export class SerialDb {
  private readonly queue = serialQueue();
  private migration: Promise<void> | undefined;
  private state: State = 'open';
  private closing: Promise<void> | undefined;
  private destruction: Promise<void> | undefined;

  constructor(private readonly driver: SqlDriver) {}

  run<T>(task: (driver: SqlDriver) => Promise<T>): Promise<T> {
    if (this.state !== 'open') {
      const refusal =
        this.state === 'closed'
          ? new CodedError<StorageErrorCode>('store_closed', 'SqliteStorage fermé')
          : new CodedError<StorageErrorCode>('store_destroyed', 'SqliteStorage supprimé');
      return Promise.reject(refusal);
    }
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

  async write(statements: SqlStatement[]): Promise<void> {
    await this.run((driver) => driver.batch(statements));
  }

  close(): void {
    if (this.state !== 'open') return;
    this.state = 'closed';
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
