import type { Page } from 'playwright-core';
import { expect, test } from 'vitest';
import { fr, inLibrary, open, register, useStage } from '../sign-in/harness';

const s = useStage(180_000);

async function registered(email: string): Promise<Page> {
  const page = await open(await s.context(), s.origin, '/register');
  await register(page, 'Ada Lovelace', email);
  return page;
}

async function writingPage(page: Page): Promise<void> {
  await page.goto(`${s.origin}/app/settings/writing`);
  await page.getByRole('heading', { level: 1, name: fr('settings.writing.title') }).waitFor();
}

/** The break the journey stores first: once shown after a reload, the stored preferences are read. */
const BREAK = '7';
async function readBack(page: Page): Promise<void> {
  await writingPage(page);
  await expect.poll(() => page.getByLabel(fr('settings.writing.break'), { exact: true }).inputValue()).toBe(BREAK);
}

/**
 * Leaves the field, waits until it shows `expected` as the stored value (a
 * valid entry gives way to what the workspace kept), then reads it again
 * after a reload.
 */
async function saved(page: Page, label: string, expected: string): Promise<string> {
  const field = page.getByLabel(label, { exact: true });
  await field.blur();
  await expect.poll(() => field.inputValue()).toBe(expected);
  await readBack(page);
  return field.inputValue();
}

test('the session field saves only entries within its bounds; a goal typed with a space is whole, and cleared is no goal at all', async () => {
  const page = await registered('writing@example.test');
  await writingPage(page);
  const session = page.getByLabel(fr('settings.writing.session'), { exact: true });
  const bounds = page.getByText(fr('settings.writing.between', { min: 5, max: 120 }));
  await page.getByLabel(fr('settings.writing.break'), { exact: true }).fill(BREAK);
  expect(await saved(page, fr('settings.writing.break'), BREAK)).toBe(BREAK);

  await session.fill('130');
  await bounds.waitFor();
  await session.blur();
  // An invalid entry stays on screen with its bounds, and nothing was saved.
  expect([await session.inputValue(), await bounds.count()]).toEqual(['130', 1]);
  await readBack(page);
  expect(await session.inputValue()).toBe('25');

  await session.fill('');
  await session.pressSequentially('12');
  expect(await saved(page, fr('settings.writing.session'), '12')).toBe('12');
  await session.fill('');
  await session.pressSequentially('120');
  expect(await saved(page, fr('settings.writing.session'), '120')).toBe('120');

  const goal = page.getByLabel(fr('settings.writing.dailyGoal'), { exact: true });
  await goal.fill('2 000');
  expect(await saved(page, fr('settings.writing.dailyGoal'), '2000')).toBe('2000');
  await page.goto(`${s.origin}/app/`);
  await inLibrary(page);
  await page.locator('.om-lib-goal').waitFor();

  await readBack(page);
  expect(await goal.inputValue()).toBe('2000');
  await goal.fill('');
  expect(await saved(page, fr('settings.writing.dailyGoal'), '')).toBe('');
  await page.goto(`${s.origin}/app/`);
  await inLibrary(page);
  // The shelves' empty state comes once the projects are read, with the day's writing beside them.
  await page.getByText(fr('library.empty.title')).waitFor();
  await page.locator('.om-lib-goal').waitFor({ state: 'detached' });
}, 120_000);

test('a theme is applied at once and remembered on the device; the system theme forgets it', async () => {
  const page = await registered('theme@example.test');
  await writingPage(page);
  const look = () => page.evaluate(() => [document.documentElement.getAttribute('data-theme'), localStorage.getItem('ombrail.theme')]);
  await page.getByRole('radio', { name: fr('settings.writing.themes.dark') }).click();
  expect(await look()).toEqual(['dark', 'dark']);
  await page.reload();
  await page.getByRole('radio', { name: fr('settings.writing.themes.dark'), checked: true }).waitFor();
  expect(await look()).toEqual(['dark', 'dark']);
  await page.getByRole('radio', { name: fr('settings.writing.themes.system') }).click();
  expect(await look()).toEqual([null, null]);
}, 90_000);

test('sync page: offline the forced sync waits for the network; without a storage estimate the space used is a row; a refused strategy shows the previous one', async () => {
  const context = await s.context();
  // A browser whose storage reports no estimate.
  await context.addInitScript(() => {
    delete (StorageManager.prototype as { estimate?: unknown }).estimate;
  });
  const page = await open(context, s.origin, '/register');
  await register(page, 'Ada Lovelace', 'sync@example.test');
  await page.goto(`${s.origin}/app/settings/sync`);
  await page.getByRole('heading', { level: 1, name: fr('sync.settings.title') }).waitFor();

  await page.getByText(fr('sync.settings.usage'), { exact: true }).waitFor();
  expect(await page.getByRole('meter').count()).toBe(0);

  const syncNow = page.getByRole('button', { name: fr('sync.settings.syncNow') });
  await syncNow.waitFor();
  expect(await syncNow.isDisabled()).toBe(false);
  await context.setOffline(true);
  await page.getByText(fr('sync.settings.offlineDisabled'), { exact: false }).waitFor();
  expect(await syncNow.isDisabled()).toBe(true);
  await context.setOffline(false);
  await expect.poll(() => syncNow.isDisabled()).toBe(false);

  const crdt = page.locator('input[name="conflict"][value="crdt"]');
  const lww = page.locator('input[name="conflict"][value="lww"]');
  expect(await crdt.isChecked()).toBe(true);
  s.server.failNext('PATCH', '/me', 500, 'server_error');
  await page.locator('label.om-option', { hasText: fr('ui.conflictStrategyPicker.lww.title') }).click();
  await page.getByText(fr('sync.settings.strategyFailed')).waitFor();
  expect([await crdt.isChecked(), await lww.isChecked()]).toEqual([true, false]);
  expect(s.server.http.requestsTo('PATCH', '/api/v1/me').map((r) => r.json)).toEqual([{ conflict_strategy: 'lww' }]);
  await context.close();
}, 90_000);

test('the writing, sync and desktop pages never scroll as a whole and pass nothing beyond the right edge, at 1,440×900 and 1,024×700', async () => {
  const page = await registered('layout2@example.test');
  for (const [width, height] of [
    [1440, 900],
    [1024, 700],
  ] as const) {
    await page.setViewportSize({ width, height });
    for (const [path, heading, shown] of [
      ['/settings/writing', fr('settings.writing.title'), fr('settings.writing.themes.system')],
      ['/settings/sync', fr('sync.settings.title'), fr('sync.settings.syncNow')],
      // Reached in a browser, the desktop page only says what it is for.
      ['/settings/desktop', fr('desktop.settings.title'), fr('desktop.settings.notDesktop')],
    ] as const) {
      await page.goto(`${s.origin}/app${path}`);
      await page.getByRole('heading', { level: 1, name: heading }).waitFor();
      await page.getByText(shown, { exact: true }).waitFor();
      const shape = await page.evaluate(() => {
        const root = document.scrollingElement!;
        const past = [...document.querySelectorAll('body *')].filter((element) => element.getBoundingClientRect().right > window.innerWidth + 0.5);
        return { scrolls: root.scrollHeight > root.clientHeight || root.scrollWidth > root.clientWidth, past: past.map((element) => element.className).slice(0, 3) };
      });
      expect([path, width, shape]).toEqual([path, width, { scrolls: false, past: [] }]);
      expect(await page.getByRole('navigation', { name: fr('ui.rail.label') }).getByRole('link', { name: fr('ui.rail.library'), exact: true }).count()).toBe(1);
      if (process.env['OMBRAIL_SCREENSHOTS']) await page.screenshot({ path: `${process.env['OMBRAIL_SCREENSHOTS']}/settings-${path.split('/').pop()}-${width}.png` });
    }
  }
}, 120_000);
