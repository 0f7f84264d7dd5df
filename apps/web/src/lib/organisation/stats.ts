// Writing days of all the account's devices. The server keeps each device's
// absolute values and answers their sum; this device remembers the part of
// that sum it sent itself, so what it wrote since stays current and nothing
// is counted twice.
import type { AssetsApi, WireWritingDay } from '@ombrail/api-client';
import { dayAt, isNetworkError, shiftDay, type DayStat } from '@ombrail/core';
import type { StorageAdapter, WritingDayRecord } from '@ombrail/storage';
import { SERVER_STATS_KEY, STATS_PUSH_INTERVAL_MS, STATS_WINDOW_DAYS } from './constants';

export interface Totals {
  words: number;
  seconds: number;
}

/** Keyed by day, "|" and project id (empty for writing with no project). */
export type TotalsByKey = Record<string, Totals>;

export interface ServerStats {
  server: TotalsByKey;
  pushed: TotalsByKey;
}

export interface StatsDeps {
  storage: Pick<StorageAdapter, 'writingDays' | 'getSetting' | 'setSetting'>;
  api: Pick<AssetsApi, 'putWritingStats' | 'getWritingStats'> | null;
  now: () => number;
  onError: (error: unknown) => void;
  changed: () => void;
}

export const statsKey = (day: string, projectId: string | null) => `${day}|${projectId ?? ''}`;

function splitKey(key: string): { day: string; projectId: string } {
  const bar = key.indexOf('|');
  return { day: key.slice(0, bar), projectId: key.slice(bar + 1) };
}

const isCount = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

const asRecord = (value: unknown): Record<string, unknown> =>
  value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};

/** Totals with finite words and seconds, else nothing. */
function totalsOf(value: unknown): Totals | undefined {
  const { words, seconds } = asRecord(value);
  return isCount(words) && isCount(seconds) ? { words, seconds } : undefined;
}

/** Only well-formed entries; anything else counts as empty. */
function cleanTotals(value: unknown): TotalsByKey {
  const clean: TotalsByKey = {};
  const record = asRecord(value);
  for (const key of Object.keys(record)) {
    const totals = key.includes('|') ? totalsOf(record[key]) : undefined;
    if (totals) clean[key] = totals;
  }
  return clean;
}

export function cleanServerStats(value: unknown): ServerStats {
  const record = asRecord(value);
  return { server: cleanTotals(record.server), pushed: cleanTotals(record.pushed) };
}

function addDay(days: Map<string, DayStat>, day: string, projectId: string, words: number, seconds: number): void {
  const key = statsKey(day, projectId);
  const found = days.get(key);
  if (found) {
    found.words += words;
    found.seconds += seconds;
  } else {
    days.set(key, { day, projectId, words, seconds });
  }
}

function addTo(map: TotalsByKey, key: string, words: number, seconds: number): void {
  const totals = (map[key] ??= { words: 0, seconds: 0 });
  totals.words += words;
  totals.seconds += seconds;
}

function localTotals(rows: readonly WritingDayRecord[]): TotalsByKey {
  const totals: TotalsByKey = {};
  for (const row of rows) addTo(totals, statsKey(row.day, row.projectId), row.words, row.seconds);
  return totals;
}

export class WritingStatsSync {
  private running: Promise<void> | null = null;
  private lastStart: number | undefined;

  constructor(private readonly deps: StatsDeps) {}

  /** The local days plus what the other devices wrote, as the server last told. */
  async days(from: string, to: string, projectId?: string): Promise<DayStat[]> {
    const [rows, stored] = await Promise.all([
      this.deps.storage.writingDays(from, to, projectId),
      this.deps.storage.getSetting<unknown>(SERVER_STATS_KEY),
    ]);
    const shown = new Map<string, DayStat>();
    for (const row of rows) addDay(shown, row.day, row.projectId, row.words, row.seconds);
    // Read in place rather than cleaned whole: the window holds thousands of keys.
    const record = asRecord(stored);
    const server = asRecord(record.server);
    const pushed = asRecord(record.pushed);
    for (const key of Object.keys(server)) {
      const bar = key.indexOf('|');
      if (bar < 0) continue;
      const day = key.slice(0, bar);
      if (day < from || day > to) continue;
      const project = key.slice(bar + 1);
      if (projectId !== undefined && project !== projectId) continue;
      const sums = totalsOf(server[key]);
      if (!sums) continue;
      const mine = totalsOf(pushed[key]);
      const words = Math.max(0, sums.words - (mine?.words ?? 0));
      const seconds = Math.max(0, sums.seconds - (mine?.seconds ?? 0));
      if (words === 0 && seconds === 0) continue;
      addDay(shown, day, project, words, seconds);
    }
    return [...shown.values()];
  }

  /** After a successful sync cycle: at most one exchange at a time, and none within five minutes of the last. */
  afterSync(): Promise<void> {
    if (!this.deps.api) return Promise.resolve();
    if (this.running) return this.running;
    const now = this.deps.now();
    if (this.lastStart !== undefined && now - this.lastStart < STATS_PUSH_INTERVAL_MS) return Promise.resolve();
    this.lastStart = now;
    const run = this.exchange(this.deps.api)
      .catch((error: unknown) => {
        // No answer: the next successful cycle tries again at once.
        if (isNetworkError(error)) this.lastStart = undefined;
        else this.deps.onError(error);
      })
      .finally(() => {
        this.running = null;
      });
    this.running = run;
    return run;
  }

  async settled(): Promise<void> {
    while (this.running) await this.running;
  }

  private async exchange(api: NonNullable<StatsDeps['api']>): Promise<void> {
    const { storage } = this.deps;
    const to = dayAt(this.deps.now());
    const from = shiftDay(to, -(STATS_WINDOW_DAYS - 1));
    const [rows, stored] = await Promise.all([storage.writingDays(from, to), storage.getSetting<unknown>(SERVER_STATS_KEY)]);
    const local = localTotals(rows);
    const { pushed } = cleanServerStats(stored);
    const changed: WireWritingDay[] = [];
    for (const [key, totals] of Object.entries(local)) {
      const before = pushed[key];
      if (before && before.words === totals.words && before.seconds === totals.seconds) continue;
      const { day, projectId } = splitKey(key);
      changed.push({ day, project_id: projectId === '' ? null : projectId, words: totals.words, seconds: totals.seconds });
    }
    if (changed.length > 0) await api.putWritingStats(changed);
    const sums = await api.getWritingStats(from, to);
    const server: TotalsByKey = {};
    for (const row of Array.isArray(sums) ? sums : []) {
      if (typeof row?.day !== 'string' || !isCount(row.words) || !isCount(row.seconds)) continue;
      const project = typeof row.project_id === 'string' ? row.project_id : null;
      addTo(server, statsKey(row.day, project), row.words, row.seconds);
    }
    await storage.setSetting(SERVER_STATS_KEY, { server, pushed: local } satisfies ServerStats);
    this.deps.changed();
  }
}
