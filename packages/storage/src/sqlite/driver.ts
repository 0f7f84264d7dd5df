/** A value bound to or read from SQLite. */
export type SqlValue = null | number | string | Uint8Array;

export interface SqlStatement {
  sql: string;
  params?: SqlValue[];
}

/** One result row, column name to value. */
export type SqlRow = Record<string, SqlValue>;

/** `largeValues`: the rows may hold values of megabytes, which a driver may carry another way. */
export interface SelectOptions {
  largeValues?: boolean;
}

/** The page's driver of one named database. */
export interface SqlDriver {
  /** Runs one statement that only reads. */
  select(sql: string, params?: SqlValue[], options?: SelectOptions): Promise<SqlRow[]>;
  /** Runs every statement in one transaction; one change count per statement. */
  batch(statements: SqlStatement[]): Promise<number[]>;
  close(): Promise<void>;
  /** Closes the database and deletes its files. */
  destroy(): Promise<void>;
  /** Size of the database's files in bytes. */
  size(): Promise<number>;
}
