import { type ChildProcessWithoutNullStreams, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { SqlDriver, SqlRow, SqlStatement, SqlValue } from '../src/sqlite/driver';

// The native command host runs the program's own database commands over JSON
// lines, so the SQLite store is tested against the real native service.

const REPO_ROOT = resolve(fileURLToPath(new URL('.', import.meta.url)), '../../..');

/** The host binary: OMBRAIL_COMMAND_HOST, else the one `scripts/build.sh` makes. */
export function commandHostPath(): string {
  return process.env['OMBRAIL_COMMAND_HOST'] ?? join(REPO_ROOT, 'build/desktop/ombrail-command-host');
}

/** A command's rejection: its error object's code and message, or the shell's text. */
export class HostError extends Error {
  constructor(
    readonly code: string,
    message: string,
  ) {
    super(message);
  }
}

interface Reply {
  ok: boolean;
  value?: unknown;
  error?: unknown;
}

export class CommandHost {
  readonly dataFolder: string;
  private readonly child: ChildProcessWithoutNullStreams;
  private readonly waiting: { resolve: (reply: Reply) => void; reject: (error: Error) => void }[] = [];
  private exited: Error | undefined;

  private constructor(binary: string) {
    this.dataFolder = mkdtempSync(join(tmpdir(), 'ombrail-host-'));
    this.child = spawn(binary, [this.dataFolder], { stdio: ['pipe', 'pipe', 'pipe'] });
    let stderr = '';
    this.child.stderr.on('data', (chunk: Buffer) => (stderr += chunk.toString()));
    // Lines split by hand: readline rebuilds a long answer (an outbox page)
    // piece by piece, which costs the page's thread more than the answer itself.
    let pieces: Buffer[] = [];
    this.child.stdout.on('data', (chunk: Buffer) => {
      let start = 0;
      for (let end = chunk.indexOf(10); end !== -1; end = chunk.indexOf(10, start)) {
        pieces.push(chunk.subarray(start, end));
        const line = Buffer.concat(pieces).toString('utf8');
        pieces = [];
        start = end + 1;
        this.waiting.shift()?.resolve(JSON.parse(line) as Reply);
      }
      if (start < chunk.length) pieces.push(chunk.subarray(start));
    });
    this.child.on('exit', (code, signal) => {
      this.exited = new Error(`command host ended (${signal ?? code}) ${stderr}`);
      for (const waiter of this.waiting.splice(0)) waiter.reject(this.exited);
    });
  }

  static start(): CommandHost {
    const binary = commandHostPath();
    if (!existsSync(binary)) {
      throw new Error(`${binary} is missing: build it with scripts/build.sh or set OMBRAIL_COMMAND_HOST`);
    }
    return new CommandHost(binary);
  }

  /** Databases live here, one `<name>.sqlite` each. */
  databaseFile(name: string): string {
    return join(this.dataFolder, 'db', `${name}.sqlite`);
  }

  async call(cmd: string, args: Record<string, unknown>): Promise<unknown> {
    if (this.exited) throw this.exited;
    const reply = await new Promise<Reply>((resolve, reject) => {
      this.waiting.push({ resolve, reject });
      this.child.stdin.write(`${JSON.stringify({ cmd, args })}\n`);
    });
    if (reply.ok) return reply.value;
    const error = reply.error;
    if (typeof error === 'object' && error !== null) {
      const { code, message } = error as { code: string; message: string };
      throw new HostError(code, message);
    }
    throw new HostError('refused', String(error));
  }

  async stop(): Promise<void> {
    if (!this.exited) {
      const ended = new Promise((resolve) => this.child.once('exit', resolve));
      this.child.stdin.end();
      await ended;
    }
    rmSync(this.dataFolder, { recursive: true, force: true });
  }
}

function toBase64(bytes: Uint8Array): string {
  return Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength).toString('base64');
}

function encode(value: SqlValue): unknown {
  if (value instanceof Uint8Array) return { $b64: toBase64(value) };
  if (typeof value === 'number' && !Number.isFinite(value)) throw new Error('SQLite : nombre non fini');
  return value;
}

function decodeRow(row: unknown): SqlRow {
  if (typeof row !== 'object' || row === null || Array.isArray(row)) throw new Error('SQLite : ligne inattendue');
  const out: SqlRow = {};
  for (const [name, value] of Object.entries(row)) {
    if (value === null || typeof value === 'number' || typeof value === 'string') out[name] = value;
    else if (typeof value === 'object' && typeof (value as { $b64?: unknown }).$b64 === 'string') {
      out[name] = new Uint8Array(Buffer.from((value as { $b64: string }).$b64, 'base64'));
    } else throw new Error('SQLite : valeur inattendue du pilote');
  }
  return out;
}

/** A driver of one named database over the host, encoding values as the page's driver does. */
export function hostDriver(host: CommandHost, name: string): SqlDriver {
  return {
    async select(sql: string, params: SqlValue[] = []): Promise<SqlRow[]> {
      const rows = await host.call('db_select', { name, sql, params: params.map(encode) });
      if (!Array.isArray(rows)) throw new Error('SQLite : réponse inattendue de db_select');
      return rows.map(decodeRow);
    },
    async batch(statements: SqlStatement[]): Promise<number[]> {
      const counts = await host.call('db_batch', {
        name,
        statements: statements.map((s) => ({ sql: s.sql, params: (s.params ?? []).map(encode) })),
      });
      if (!Array.isArray(counts) || !counts.every((n) => typeof n === 'number')) {
        throw new Error('SQLite : réponse inattendue de db_batch');
      }
      return counts as number[];
    },
    async close(): Promise<void> {
      await host.call('db_close', { name });
    },
    async destroy(): Promise<void> {
      await host.call('db_destroy', { name });
    },
    async size(): Promise<number> {
      const size = await host.call('db_size', { name });
      return typeof size === 'number' ? size : 0;
    },
  };
}

/** Every call a store makes to its driver, with a hook run after each select. */
export interface RecordingDriver extends SqlDriver {
  selects: { sql: string; params: SqlValue[]; rows: number }[];
  /** The rows the last select answered. */
  lastRows: SqlRow[];
  batches: SqlStatement[][];
  afterSelect?: (sql: string) => Promise<void>;
}

export function recording(inner: SqlDriver): RecordingDriver {
  const driver: RecordingDriver = {
    selects: [],
    lastRows: [],
    batches: [],
    async select(sql, params = []) {
      const rows = await inner.select(sql, params);
      driver.selects.push({ sql, params, rows: rows.length });
      driver.lastRows = rows;
      await driver.afterSelect?.(sql);
      return rows;
    },
    async batch(statements) {
      driver.batches.push(statements);
      return inner.batch(statements);
    },
    close: () => inner.close(),
    destroy: () => inner.destroy(),
    size: () => inner.size(),
  };
  return driver;
}
