// @vitest-environment node
// Getting around in Chromium against the local account server: the command
// palette's shortcut, its project hit and its actions, the project search
// with its query in the address, and the statistics of one book or of all.
import { ProjectStructure, projectDocName } from '@ombrail/core';
import type { BrowserContext, Page } from 'playwright-core';
import { expect, test } from 'vitest';
import { SimDevice } from '../../../../tests/server/test/sync-device';
import { ID, SYNC, WINDOW_SIZES, createNovel, editor, expectFits, fr, open, register, synced, useStage } from '../sign-in/harness';

const s = useStage();

const palette = (page: Page) => page.getByRole('dialog', { name: fr('ui.commandPalette.label') });
const paletteField = (page: Page) => palette(page).getByRole('combobox');
const options = (page: Page) => palette(page).getByRole('option');
const searchField = (page: Page) => page.getByRole('searchbox', { name: fr('search.field') });
const status = (page: Page) => page.locator('.om-app-content [role="status"]');

/**
 * At both window sizes the page itself never scrolls (its shell scrolls the
 * content), nothing passes the right edge, and the rail is there to leave by.
 */
async function fitsWindow(page: Page): Promise<void> {
  for (const size of WINDOW_SIZES) {
    await page.setViewportSize(size);
    await expectFits(page);
    expect(await page.locator('.om-rail').count()).toBeGreaterThan(0);
  }
}

/** A new account and its first novel; resolves to the project and the scene it opened on. */
async function newBook(context: BrowserContext, email: string, title: string): Promise<{ page: Page; projectId: string; sceneId: string }> {
  const page = await open(context, s.origin, '/register');
  await register(page, 'Ada', email);
  const { projectId, sceneId } = await createNovel(page, s.origin, title);
  await editor(page).waitFor();
  return { page, projectId: projectId!, sceneId: sceneId! };
}

/** Another device of the account adds scenes titled `<word> <n>` and sends them to the server. */
async function addScenes(email: string, projectId: string, word: string, count: number): Promise<void> {
  const device = await SimDevice.sign(s.server, { email, name: 'Seed' });
  try {
    await device.engine.syncNow();
    await device.edit(projectId, projectDocName(projectId), (doc) => {
      const structure = new ProjectStructure(doc);
      const parentId = structure.roots().manuscript;
      for (let i = 1; i <= count; i += 1) structure.addNode({ type: 'scene', title: `${word} ${i}`, position: { parentId } });
      structure.dispose();
    });
    await device.engine.syncNow();
  } finally {
    await device.close();
  }
}

test('the palette: Ctrl+K toggles it, Ctrl+Shift+K does not; a project hit comes first; it searches the project and adds a scene', async () => {
  const { page, projectId, sceneId } = await newBook(await s.context(), 'palette@example.test', 'Nuit blanche');

  await page.keyboard.press('Control+K');
  await expect.poll(() => paletteField(page).evaluate((field) => field === document.activeElement)).toBe(true);
  await page.keyboard.press('Control+K');
  await palette(page).waitFor({ state: 'detached' });
  // Had Ctrl+Shift+K opened it, the Ctrl+K after it would close it again.
  await page.keyboard.press('Control+Shift+K');
  await page.keyboard.press('Control+K');
  await palette(page).waitFor();

  await page.keyboard.type('nuit');
  await expect.poll(() => options(page).first().textContent()).toBe('Nuit blanche');
  expect(await palette(page).getByRole('group', { name: fr('ui.commandPalette.groups.projects') }).getByRole('option').allTextContents()).toEqual(['Nuit blanche']);
  // The project's own entry leads to it, before any action.
  const labels = await options(page).allTextContents();
  expect(labels.indexOf('Nuit blanche')).toBeLessThan(labels.indexOf(fr('search.palette.actions.searchProject', { query: 'nuit' })));

  await paletteField(page).fill('lanterne');
  await options(page).filter({ hasText: fr('search.palette.actions.searchProject', { query: 'lanterne' }) }).click();
  await page.waitForURL(`${s.origin}/app/p/${projectId}/search?q=lanterne`);
  await expect.poll(() => searchField(page).inputValue()).toBe('lanterne');

  // From the editor, the first entry of an empty query adds a scene and opens it, ready for typing.
  await page.goto(`${s.origin}/app/p/${projectId}/n/${sceneId}`);
  await editor(page).waitFor();
  await page.keyboard.press('Control+K');
  await expect.poll(() => options(page).first().textContent()).toBe(fr('search.palette.actions.newScene'));
  await page.keyboard.press('Enter');
  await page.waitForURL((url) => new RegExp(`/p/${projectId}/n/(${ID})$`).test(url.pathname) && !url.pathname.endsWith(sceneId));
  await expect.poll(() => page.evaluate(() => document.activeElement?.closest('.ProseMirror') !== null)).toBe(true);
  await page.keyboard.type('Une autre nuit.');
  await expect.poll(() => editor(page).textContent()).toBe('Une autre nuit.');
}, 180_000);

test('search: typing writes the address once, Back leaves, the palette replaces the query, 60 hits list 50 with full counts', async () => {
  const email = 'search@example.test';
  const { page, projectId, sceneId } = await newBook(await s.context(), email, 'Phare');
  await synced(page);
  await addScenes(email, projectId, 'Lanterne', 60);

  // Every address the page writes, in order.
  await page.evaluate(() => {
    const written: string[] = [];
    (window as unknown as { written: string[] }).written = written;
    for (const name of ['pushState', 'replaceState'] as const) {
      const original = history[name].bind(history);
      history[name] = (data: unknown, unused: string, url?: string | URL | null) => {
        if (url != null) written.push(String(url));
        original(data, unused, url);
      };
    }
  });
  const written = () => page.evaluate(() => (window as unknown as { written: string[] }).written.filter((url) => url.includes('/search')));

  await page.clock.install();
  await page.keyboard.press('Control+K');
  await paletteField(page).fill('phare');
  await options(page).filter({ hasText: fr('search.palette.actions.searchProject', { query: 'phare' }) }).click();
  await page.waitForURL(`${s.origin}/app/p/${projectId}/search?q=phare`);
  await expect.poll(() => status(page).textContent(), SYNC).toBe(fr('search.count', { n: 0, query: 'phare' }));
  await expect.poll(() => searchField(page).evaluate((field) => field === document.activeElement)).toBe(true);

  // Letters 300 ms apart on the page's own clock: one address, after the last.
  const before = (await written()).length;
  await page.clock.pauseAt(Date.now() + 1000);
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  for (const letter of 'lanterne') {
    await page.keyboard.type(letter);
    await page.clock.runFor(300);
  }
  expect(page.url()).toBe(`${s.origin}/app/p/${projectId}/search?q=phare`);
  await page.clock.runFor(100);
  await page.clock.resume();
  await page.waitForURL(`${s.origin}/app/p/${projectId}/search?q=lanterne`);
  expect((await written()).slice(before)).toEqual([`/app/p/${projectId}/search?q=lanterne`]);

  // The 60 scenes have come: 50 listed, the chip counts them all.
  await expect.poll(() => status(page).textContent(), SYNC).toBe(fr('search.count', { n: 50, query: 'lanterne' }));
  expect(await page.getByRole('list', { name: fr('search.results') }).getByRole('listitem').count()).toBe(50);
  await page.getByRole('button', { name: `${fr('search.kinds.scene')} · 60`, exact: true }).waitFor();
  expect(await page.getByRole('button', { name: fr('search.kinds.note'), exact: true }).count()).toBe(1);
  await fitsWindow(page);

  // The typed queries replaced each other: Back leaves the search page for the editor.
  await page.goBack();
  await page.waitForURL(`${s.origin}/app/p/${projectId}/n/${sceneId}`);
  await page.goForward();
  await page.waitForURL(`${s.origin}/app/p/${projectId}/search?q=lanterne`);

  // A query from the palette replaces the field's text.
  await expect.poll(() => searchField(page).inputValue()).toBe('lanterne');
  await page.keyboard.press('Control+K');
  await paletteField(page).fill('Lanterne 7');
  await options(page).filter({ hasText: fr('search.palette.actions.searchProject', { query: 'Lanterne 7' }) }).click();
  await expect.poll(() => searchField(page).inputValue()).toBe('Lanterne 7');
  expect(page.url()).toBe(`${s.origin}/app/p/${projectId}/search?q=Lanterne+7`);
}, 180_000);

test('statistics: one project shows its title and finish; choosing all projects drops it from the address', async () => {
  const { page, projectId } = await newBook(await s.context(), 'stats@example.test', 'Hiver');
  await page.goto(`${s.origin}/app/stats?project=${projectId}`);
  const head = page.locator('.om-phead');
  await expect.poll(() => head.locator('p').first().textContent()).toBe(fr('stats.sub', { scope: 'Hiver' }));
  await page.getByText(fr('stats.kpi.finish'), { exact: true }).waitFor();
  const select = page.getByRole('combobox', { name: fr('stats.project') });
  expect(await select.inputValue()).toBe(projectId);
  await fitsWindow(page);

  await select.selectOption('');
  await page.waitForURL(`${s.origin}/app/stats`);
  await expect.poll(() => head.locator('p').first().textContent()).toBe(fr('stats.sub', { scope: fr('stats.allProjects') }));
  await page.getByText(fr('stats.kpi.average'), { exact: true }).waitFor();
  // Replaced, not added: Back leaves the statistics.
  await page.goBack();
  await page.waitForURL((url) => !url.pathname.endsWith('/stats'));

  // An address naming no project reads as all projects.
  await page.goto(`${s.origin}/app/stats?project=00000000000000000000000000`);
  await expect.poll(() => head.locator('p').first().textContent()).toBe(fr('stats.sub', { scope: fr('stats.allProjects') }));
  await page.getByText(fr('stats.kpi.average'), { exact: true }).waitFor();
}, 120_000);
