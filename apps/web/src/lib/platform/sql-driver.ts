import { CodedError } from '@ombrail/core';
import type { SelectOptions, SqlDriver, SqlRow, SqlStatement, SqlValue } from '@ombrail/storage';
import type { WireValue } from '../../../../desktop/bridge/bridge';
import { decodeRow, encodeValue } from './codec';
import { call, callForBytes } from './ipc';

// Database names are checked on both sides of the seam.
const DATABASE_NAME = /^[A-Za-z0-9_-]{1,80}$/;

const encodeParams = (params: readonly SqlValue[] | undefined): WireValue[] => (params ?? []).map(encodeValue);

function unexpectedAnswer(command: string): CodedError {
  return new CodedError('unexpected_answer', `SQLite : réponse inattendue de ${command}`);
}

/**
 * The driver of one named database over the native commands. Every batch is
 * one command, hence one transaction on the native side. Parameters are
 * encoded before anything is sent, so a bad value reaches no command.
 */
export function createIpcDriver(name: string): SqlDriver {
  if (!DATABASE_NAME.test(name)) throw new CodedError('invalid_name', `Nom de base refusé : ${name}`);
  return {
    async select(sql: string, params?: SqlValue[], options?: SelectOptions): Promise<SqlRow[]> {
      const args = { name, sql, params: encodeParams(params) };
      const rows = await (options?.largeValues ? callForBytes('db_select', args) : call('db_select', args));
      if (!Array.isArray(rows)) throw unexpectedAnswer('db_select');
      return rows.map(decodeRow);
    },
    async batch(statements: SqlStatement[]): Promise<number[]> {
      const wire = statements.map((statement) => ({ sql: statement.sql, params: encodeParams(statement.params) }));
      const counts = await call('db_batch', { name, statements: wire });
      if (!Array.isArray(counts) || !counts.every((count) => typeof count === 'number')) {
        throw unexpectedAnswer('db_batch');
      }
      return counts as number[];
    },
    async close(): Promise<void> {
      await call('db_close', { name });
    },
    async destroy(): Promise<void> {
      await call('db_destroy', { name });
    },
    async size(): Promise<number> {
      const size = await call('db_size', { name });
      return typeof size === 'number' ? size : 0;
    },
  };
}
