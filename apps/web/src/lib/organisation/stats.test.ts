import { ApiError, type WireWritingDay } from '@ombrail/api-client';
import { MemoryStorage } from '@ombrail/storage';
import { describe, expect, it } from 'vitest';
import { SERVER_STATS_KEY, STATS_PUSH_INTERVAL_MS } from './constants';
import { WritingStatsSync, type ServerStats } from './stats';

const NOON = Date.UTC(2026, 5, 15, 12); // 2026-06-15 wherever the tests run

/** The server as it keeps writing days: each device's own values, summed on reading. */
function statsServer() {
  const byDevice = new Map<string, Map<string, WireWritingDay>>();
  const calls: string[] = [];
  let down: number | null = null;
  return {
    calls,
    failNext: (status: number) => (down = status),
    apiFor(device: string) {
      return {
        async putWritingStats(days: WireWritingDay[]) {
          calls.push(`put ${device} ${days.length}`);
          const own = byDevice.get(device) ?? new Map();
          byDevice.set(device, own);
          for (const day of days) own.set(`${day.day}|${day.project_id}`, day);
        },
        async getWritingStats(from: string, to: string) {
          calls.push(`get ${device}`);
          if (down !== null) {
            const status = down;
            down = null;
            throw new ApiError({ status, code: 'x' });
          }
          const sums = new Map<string, WireWritingDay>();
          for (const own of byDevice.values()) {
            for (const [key, day] of own) {
              if (day.day < from || day.day > to) continue;
              const sum = sums.get(key) ?? { ...day, words: 0, seconds: 0 };
              sum.words += day.words;
              sum.seconds += day.seconds;
              sums.set(key, sum);
            }
          }
          return [...sums.values()];
        },
      };
    },
  };
}

function device(server: ReturnType<typeof statsServer> | null, name = 'one') {
  const storage = new MemoryStorage();
  const errors: unknown[] = [];
  let time = NOON;
  let changes = 0;
  const sync = new WritingStatsSync({
    storage,
    api: server ? server.apiFor(name) : null,
    now: () => time,
    onError: (error) => errors.push(error),
    changed: () => (changes += 1),
  });
  return { storage, sync, errors, later: (ms: number) => (time += ms), changes: () => changes };
}

const totals = (words: number, seconds = 0) => ({ words, seconds });

describe('merged writing days', () => {
  it.each([
    [300, 550],
    [600, 350],
  ])('server 500, pushed %i, local 350: shows %i', async (pushed, shown) => {
    const { storage, sync } = device(null);
    await storage.addWritingDay({ day: '2026-06-10', projectId: 'p', words: 350, seconds: 60 });
    await storage.setSetting(SERVER_STATS_KEY, {
      server: { '2026-06-10|p': totals(500, 60) },
      pushed: { '2026-06-10|p': totals(pushed, 60) },
    } satisfies ServerStats);
    expect(await sync.days('2026-06-01', '2026-06-15')).toEqual([{ day: '2026-06-10', projectId: 'p', words: shown, seconds: 60 }]);
  });

  it('shows only days of the range and the project asked, and ignores what does not read as totals', async () => {
    const { storage, sync } = device(null);
    await storage.setSetting(SERVER_STATS_KEY, {
      server: {
        '2026-06-10|p': totals(40, 5),
        '2026-06-10|q': totals(70),
        '2026-05-01|p': totals(90),
        '2026-06-11|': totals(30),
        nokey: totals(10),
        '2026-06-12|p': { words: 'many', seconds: 1 },
      },
      pushed: 'garbage',
    });
    expect(await sync.days('2026-06-01', '2026-06-15', 'p')).toEqual([{ day: '2026-06-10', projectId: 'p', words: 40, seconds: 5 }]);
    expect((await sync.days('2026-06-01', '2026-06-15')).map((d) => `${d.day}|${d.projectId}`)).toEqual([
      '2026-06-10|p',
      '2026-06-10|q',
      '2026-06-11|',
    ]);
  });
});

describe('the exchange of writing statistics', () => {
  it('runs once within five minutes, and at once after a network failure', async () => {
    const server = statsServer();
    const { storage, sync, later, errors } = device(server);
    await storage.addWritingDay({ day: '2026-06-15', projectId: 'p', words: 10, seconds: 5 });
    await sync.afterSync();
    later(2 * 60_000);
    await sync.afterSync();
    expect(server.calls).toEqual(['put one 1', 'get one']);

    later(STATS_PUSH_INTERVAL_MS);
    server.failNext(0);
    await sync.afterSync();
    later(1000);
    await sync.afterSync();
    // Nothing changed here since the first exchange: only the sums are read.
    expect(server.calls.slice(2)).toEqual(['get one', 'get one']);
    expect(errors).toEqual([]);

    later(STATS_PUSH_INTERVAL_MS);
    server.failNext(500);
    await sync.afterSync();
    later(1000);
    await sync.afterSync();
    expect(server.calls.slice(4)).toEqual(['get one']);
    expect(errors).toHaveLength(1);
  });

  it('shares the exchange under way', async () => {
    const server = statsServer();
    const { sync } = device(server);
    await Promise.all([sync.afterSync(), sync.afterSync()]);
    expect(server.calls).toEqual(['get one']);
  });

  it('sends writing with no project as null and keeps it under the empty project', async () => {
    const server = statsServer();
    const sent: WireWritingDay[][] = [];
    const api = server.apiFor('one');
    const storage = new MemoryStorage();
    const sync = new WritingStatsSync({
      storage,
      api: { ...api, putWritingStats: async (days) => (sent.push(days), api.putWritingStats(days)) },
      now: () => NOON,
      onError: (error) => {
        throw error;
      },
      changed: () => undefined,
    });
    await storage.addWritingDay({ day: '2026-06-15', projectId: '', words: 12, seconds: 30 });
    await sync.afterSync();
    expect(sent).toEqual([[{ day: '2026-06-15', project_id: null, words: 12, seconds: 30 }]]);
    expect(await storage.getSetting(SERVER_STATS_KEY)).toEqual({
      server: { '2026-06-15|': totals(12, 30) },
      pushed: { '2026-06-15|': totals(12, 30) },
    });
    expect(await sync.days('2026-06-15', '2026-06-15')).toEqual([{ day: '2026-06-15', projectId: '', words: 12, seconds: 30 }]);
  });

  it('two devices each show the sum, never their own part twice', async () => {
    const server = statsServer();
    const a = device(server, 'a');
    const b = device(server, 'b');
    await a.storage.addWritingDay({ day: '2026-06-14', projectId: 'p', words: 100, seconds: 60 });
    await b.storage.addWritingDay({ day: '2026-06-14', projectId: 'p', words: 40, seconds: 30 });
    await a.sync.afterSync();
    await b.sync.afterSync();
    a.later(STATS_PUSH_INTERVAL_MS);
    await a.sync.afterSync();
    // Written on a since its last exchange: current at once, counted once.
    await a.storage.addWritingDay({ day: '2026-06-14', projectId: 'p', words: 5, seconds: 0 });
    const day = [{ day: '2026-06-14', projectId: 'p', words: 145, seconds: 90 }];
    expect(await a.sync.days('2026-06-01', '2026-06-15')).toEqual(day);
    expect(await b.sync.days('2026-06-01', '2026-06-15')).toEqual([{ ...day[0], words: 140 }]);
    expect(a.changes()).toBe(2);
  });
});
