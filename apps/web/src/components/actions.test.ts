// @vitest-environment happy-dom
import { CodedError } from '@ombrail/core';
import { expect, onTestFinished, test, vi } from 'vitest';
import type { Platform, UpdateCheckOptions, UpdateInfo } from '../lib/platform';
import { BACKUP_START_MS, UPDATE_CHECK_KEY, backupDue, runMenuCommand, updateCheckDue } from './actions';
import { routerAt } from '../router/router-at.fixture';
import { bridgeActions, externalTarget, type BridgeToast } from './DesktopBridge';
import { REMINDER_KEY, msUntil, readReminder, saveReminder } from './reminder';

const HOUR = 3_600_000;
const now = Date.UTC(2026, 2, 10, 12);

test.each([
  [{ folder: '/b', everyHours: 24, keep: 5 }, now - 23 * HOUR, false],
  [{ folder: '/b', everyHours: 24, keep: 5 }, now - 24 * HOUR, true],
  [{ folder: '/b', everyHours: 24, keep: 5 }, null, true],
  [{ folder: null, everyHours: 24, keep: 5 }, null, false],
])('a backup with %j, last at %s, is due: %s', (config, last, due) => {
  expect(backupDue(config, last, now)).toBe(due);
});

test.each([
  [null, true],
  ['', true],
  ['abc', true],
  ['0', true],
  [String(now + HOUR), true],
  [String(now - 23 * HOUR), false],
  [String(now - 24 * HOUR), true],
])('an update check stored as %j is due: %s', (stored, due) => {
  const storage = { getItem: (key: string) => (key === UPDATE_CHECK_KEY ? stored : null), setItem: () => undefined };
  expect(updateCheckDue(storage, now)).toBe(due);
});

test('an unreadable storage makes the check due', () => {
  const storage = { getItem: () => { throw new Error('denied'); }, setItem: () => undefined };
  expect(updateCheckDue(storage, now)).toBe(true);
});

test.each([
  ['https://example.org/a', { url: 'https://example.org/a', action: 'external' }],
  ['mailto:ada@example.org', { url: 'mailto:ada@example.org', action: 'external' }],
  ['http://example.org/', { url: 'http://example.org/', action: 'refused' }],
  ['#/p/p1', null],
  ['ombrail-app://localhost/#/settings', null],
  ['javascript:alert(1)', null],
  ['http://[broken', null],
])('a link to %s', (href, target) => {
  expect(externalTarget(href, 'ombrail-app://localhost/index.html')).toEqual(target);
});

function fakePlatform(check: (options?: UpdateCheckOptions) => Promise<UpdateInfo | null>, backup: Partial<NonNullable<Platform['backup']>> = {}) {
  return {
    updater: { check, install: vi.fn() },
    backup: { runNow: vi.fn(async () => ({})), getConfig: async () => ({ folder: '/b', everyHours: 24, keep: 3 }), lastRun: async () => null, ...backup },
  } as unknown as Platform;
}

test('a failed manual update check says so; the automatic one stays silent', async () => {
  const shown: BridgeToast[] = [];
  // As the updater does: a failure only for the check that asks to hear of it.
  const unreachable = (options?: UpdateCheckOptions) => (options?.reportFailure ? Promise.reject(new Error('unreachable')) : Promise.resolve(null));
  const failing = bridgeActions(fakePlatform(unreachable), (t) => shown.push(t), () => undefined);
  await failing.checkUpdates(false);
  expect(shown).toEqual([]);
  await failing.checkUpdates(true);
  expect(shown).toEqual([{ kind: 'check-failed' }]);

  shown.length = 0;
  const none = bridgeActions(fakePlatform(async () => null), (t) => shown.push(t), () => undefined);
  await none.checkUpdates(false);
  await none.checkUpdates(true);
  expect(shown).toEqual([{ kind: 'up-to-date' }]);
});

test('a backup tick runs only when due, and a settings read that fails shows the failure', async () => {
  const shown: BridgeToast[] = [];
  const runNow = vi.fn(async () => ({}));
  const platform = fakePlatform(async () => null, { runNow: runNow as never, lastRun: async () => now - 23 * HOUR });
  await bridgeActions(platform, (t) => shown.push(t), () => undefined).tick(() => now);
  expect(runNow).not.toHaveBeenCalled();
  await bridgeActions(platform, (t) => shown.push(t), () => undefined).tick(() => now + HOUR);
  expect(runNow).toHaveBeenCalledTimes(1);
  expect(shown).toEqual([]);
  const broken = fakePlatform(async () => null, { getConfig: () => Promise.reject(new Error('x')) });
  await bridgeActions(broken, (t) => shown.push(t), () => undefined).tick();
  expect(shown).toEqual([{ kind: 'backup-failed' }]);
  expect(BACKUP_START_MS).toBe(30_000);
});

test('a reminder storage refuses holds for the session, and the next save that storage takes writes it', () => {
  const refuse = vi.spyOn(localStorage, 'setItem').mockImplementation(() => {
    throw new Error('QuotaExceededError');
  });
  try {
    saveReminder({ enabled: true, time: '07:30' });
    expect([readReminder(), localStorage.getItem(REMINDER_KEY)]).toEqual([{ enabled: true, time: '07:30' }, null]);
  } finally {
    refuse.mockRestore();
  }
  saveReminder({ time: '08:00' });
  expect(JSON.parse(localStorage.getItem(REMINDER_KEY)!)).toEqual({ enabled: true, time: '08:00' });
  localStorage.removeItem(REMINDER_KEY);
});

test('the next reminder: later today, else the next day, across a change of summer time', () => {
  const zone = process.env.TZ;
  process.env.TZ = 'Europe/Paris';
  onTestFinished(() => {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  });
  const local = (y: number, m: number, d: number, h: number, min: number) => new Date(y, m, d, h, min);
  expect(msUntil('19:00', local(2026, 5, 1, 18, 0))).toBe(HOUR);
  // Asleep from 18:50 to 19:20: the time has passed, the next is tomorrow at 19:00.
  const wake = local(2026, 5, 1, 19, 20);
  expect(new Date(wake.getTime() + msUntil('19:00', wake)).toString()).toBe(local(2026, 5, 2, 19, 0).toString());
  // The night of 28-29 March 2026 lasts one hour less in Paris.
  expect(msUntil('19:00', local(2026, 2, 28, 19, 0))).toBe(23 * HOUR);
  expect(msUntil('19:00', local(2026, 9, 24, 19, 0))).toBe(25 * HOUR);
});

test.each([
  ['/p/p%201/n/n2', 'focus-mode', { to: '/p/$projectId/n/$nodeId/focus', params: { projectId: 'p 1', nodeId: 'n2' } }],
  ['/p/p1/n/%E0%A4%A', 'focus-mode', null],
  ['/stats', 'focus-mode', null],
  ['/p/p1', 'search', { to: '/p/$projectId/search', params: { projectId: 'p1' } }],
  ['/p/%E0%A4%A', 'search', 'palette'],
  ['/', 'search', 'palette'],
  ['/', 'new-scene', 'palette'],
  ['/p/p1', 'open-settings', { to: '/settings/account' }],
  ['/', 'sync-now', null],
] as const)('at %s, the menu command %s does %j', (pathname, command, effect) => {
  const router = routerAt(pathname);
  const navigate = vi.spyOn(router, 'navigate').mockImplementation(async () => undefined);
  const palette = vi.fn();
  window.addEventListener('ombrail:palette', palette);
  runMenuCommand(router, command, { backupNow: vi.fn(), checkUpdates: vi.fn(), help: vi.fn() });
  window.removeEventListener('ombrail:palette', palette);
  if (effect === 'palette') expect([palette.mock.calls.length, navigate.mock.calls.length]).toEqual([1, 0]);
  else if (effect === null) expect([palette.mock.calls.length, navigate.mock.calls.length]).toEqual([0, 0]);
  else expect(navigate.mock.calls).toEqual([[expect.objectContaining(effect)]]);
});

test.each([
  [new CodedError('backup_disabled', 'aucun dossier de sauvegarde choisi'), 'backup-no-folder'],
  [new CodedError('io_error', 'écriture impossible'), 'backup-failed'],
  [new Error('x'), 'backup-failed'],
])('a manual backup refused with %s shows %s', async (error, kind) => {
  const shown: BridgeToast[] = [];
  const platform = fakePlatform(async () => null, { runNow: () => Promise.reject(error) });
  await bridgeActions(platform, (t) => shown.push(t), () => undefined).backup(true);
  expect(shown).toEqual([{ kind }]);
});
