// The library and the new-project form in the web build, in Chromium, against
// the local account server, as a French newcomer meets them.
import { ProjectStructure } from '@ombrail/core';
import type { Page } from 'playwright-core';
import { expect, test } from 'vitest';
import * as Y from 'yjs';
import { deviceRows, en, fr, inLibrary, open, register as fillRegistration, useStage } from '../sign-in/harness';

const s = useStage(120_000);

async function register(email: string, locale: 'fr' | 'en' = 'fr'): Promise<Page> {
  const page = await open(await s.context(), s.origin, '/register');
  if (locale === 'en') await page.getByLabel(fr('auth.fields.language')).selectOption('en');
  await fillRegistration(page, 'Ada Lovelace', email, locale === 'en' ? en : fr);
  return page;
}

/** The project's address: its landing, which then opens a scene below it. */
const PROJECT_PATH = /^\/app\/p\/([0-9a-z]{26})(?:\/|$)/;

/** Fills the title, creates, and waits for the project's address; gives the project's id. */
async function create(page: Page, title: string, t = fr): Promise<string> {
  await page.getByLabel(t('library.newProjectPage.titleLabel'), { exact: true }).fill(title);
  await page.getByRole('button', { name: t('library.newProjectPage.create') }).click();
  await page.waitForURL((url) => PROJECT_PATH.test(url.pathname));
  return PROJECT_PATH.exec(new URL(page.url()).pathname)![1]!;
}

const cardTitles = (page: Page) => page.getByRole('tabpanel').locator('.om-pcard-title').allTextContents();
const menuOf = (page: Page, title: string) => page.getByRole('button', { name: fr('library.actions.menu', { title }) });

test('a newcomer sees the first-book state; a resend goes out once, the next is refused and the page says so', async () => {
  const email = 'nouvelle@example.test';
  const page = await register(email);
  await page.getByRole('heading', { name: fr('library.empty.title') }).waitFor();
  const head = page.locator('.om-phead');
  expect(await head.getByRole('link', { name: fr('library.newProject') }).getAttribute('href')).toBe('/app/onboarding');

  const resend = page.getByRole('button', { name: fr('app.home.verifyResend') });
  await page.getByText(fr('app.home.verifyText', { email })).waitFor();
  await resend.click();
  await page.getByText(fr('app.home.verifyResent')).waitFor();
  expect(await resend.isDisabled()).toBe(true);

  await page.reload();
  await resend.click();
  // The wait the server asks for, within its minute, in the catalogue's words.
  const escaped = fr('api.too_many_requests', { seconds: 999 }).replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const refusal = new RegExp(`^${escaped.replace('999', '(\\d+)')}$`);
  await page.getByText(refusal).waitFor();
  const wait = Number(refusal.exec((await page.getByText(refusal).textContent()) ?? '')![1]);
  expect(wait).toBeGreaterThan(0);
  expect(wait).toBeLessThanOrEqual(60);
  expect(s.server.http.requestsTo('POST', '/api/v1/auth/email/resend').length).toBe(2);

  s.server.setEmailVerified(email, true);
  await page.reload();
  await page.getByRole('heading', { name: fr('library.empty.title') }).waitFor();
  expect(await page.getByText(fr('app.home.verifyTitle')).count()).toBe(0);
});

test('onboarding leads to the novel form; the new book opens at its address, then the library duplicates, bins and restores it', async () => {
  const page = await register('ombres@example.test');
  // The head's link leads a newcomer to onboarding once the library knows it is empty.
  await page.getByRole('heading', { name: fr('library.empty.title') }).waitFor();
  await page.locator('.om-phead').getByRole('link', { name: fr('library.newProject') }).click();
  await page.getByRole('heading', { name: fr('library.onboarding.title') }).waitFor();
  await page.getByRole('button', { name: fr('library.onboarding.continue') }).click();
  await page.waitForURL((url) => url.pathname === '/app/projects/new');
  expect(new URL(page.url()).searchParams.get('type')).toBe('novel');
  expect(await page.getByLabel(fr('library.newProjectPage.type')).inputValue()).toBe('novel');
  expect(await page.getByLabel(fr('library.newProjectPage.language')).inputValue()).toBe('fr');
  // Keys 30 ms apart as soon as the form shows: every one is kept.
  const goal = page.getByLabel(fr('library.newProjectPage.goal'));
  await goal.click();
  await page.keyboard.type('80000', { delay: 30 });
  expect(await goal.inputValue()).toBe('80000');
  await create(page, 'Les Ombres');

  await page.goto(`${s.origin}/app/`);
  await inLibrary(page);
  const card = page.locator('.om-pcard', { hasText: 'Les Ombres' });
  await card.waitFor();
  expect(await card.locator('.om-overline').textContent()).toBe(fr('library.types.novel'));

  const act = async (title: string, action: string) => {
    await menuOf(page, title).click();
    await page.getByRole('menuitem', { name: fr(`library.actions.${action}`) }).click();
  };
  await act('Les Ombres', 'duplicate');
  await page.getByText(fr('library.done.duplicated', { title: 'Les Ombres' })).waitFor();
  expect((await cardTitles(page)).sort()).toEqual(['Les Ombres', fr('library.copyTitle', { title: 'Les Ombres' })]);

  await act('Les Ombres', 'trash');
  const confirm = page.getByRole('dialog', { name: fr('library.confirmTrash.title', { title: 'Les Ombres' }) });
  await confirm.getByRole('button', { name: fr('library.actions.trash') }).click();
  await page.getByText(fr('library.done.trashed', { title: 'Les Ombres' })).waitFor();
  expect(await cardTitles(page)).toEqual([fr('library.copyTitle', { title: 'Les Ombres' })]);
  await page.getByRole('tab', { name: new RegExp(`^${fr('library.tabs.trash')}`) }).click();
  expect(await cardTitles(page)).toEqual(['Les Ombres']);
  await act('Les Ombres', 'restore');
  await page.getByText(fr('library.done.restored')).waitFor();
  await page.getByRole('tab', { name: new RegExp(`^${fr('library.tabs.all')}`) }).click();
  expect((await cardTitles(page)).sort()).toEqual(['Les Ombres', fr('library.copyTitle', { title: 'Les Ombres' })]);
});

test('a double click on create makes one project', async () => {
  const page = await register('deux@example.test');
  await page.goto(`${s.origin}/app/projects/new`);
  await page.getByLabel(fr('library.newProjectPage.titleLabel'), { exact: true }).fill('Deux clics');
  await page.getByRole('button', { name: fr('library.newProjectPage.create') }).dblclick();
  await page.waitForURL((url) => PROJECT_PATH.test(url.pathname));
  await page.goto(`${s.origin}/app/`);
  // Shelves shown while the workspace still opens are inert; the live ones follow.
  await page.locator('#root .om-wrap:not([inert]) .om-pcard').first().waitFor();
  expect(await cardTitles(page)).toEqual(['Deux clics']);
});

test('the cover tone follows the type until one is picked by hand', async () => {
  const page = await register('teintes@example.test');
  await page.goto(`${s.origin}/app/projects/new?type=essay`);
  const type = page.getByLabel(fr('library.newProjectPage.type'));
  const tone = page.getByLabel(fr('library.newProjectPage.tone'));
  await tone.waitFor();
  expect(await tone.inputValue()).toBe('sage');
  await type.selectOption('stories');
  expect(await tone.inputValue()).toBe('copper');
  await tone.selectOption('night');
  await type.selectOption('saga');
  expect(await tone.inputValue()).toBe('night');
});

test('in the English interface, a book chosen in French reaches the server in French with the French binder', async () => {
  const page = await register('english@example.test', 'en');
  await page.goto(`${s.origin}/app/projects/new`);
  const language = page.getByLabel(en('library.newProjectPage.language'));
  expect(await language.inputValue()).toBe('en');
  await language.selectOption('fr');
  const id = await create(page, 'The Shadows', en);

  const path = async () => {
    const doc = new Y.Doc();
    Y.applyUpdate(doc, s.server.docState(`project:${id}`));
    const structure = new ProjectStructure(doc);
    const titles: string[] = [];
    for (let level = structure.tree().find((node) => node.title === 'Manuscrit'); level; level = level.children[0]) titles.push(level.title);
    structure.dispose();
    return titles.join(' › ');
  };
  await expect.poll(path, { timeout: 20_000 }).toBe('Manuscrit › Partie 1 › Chapitre 1 › Scène 1');
  const answer = await page.evaluate(async () => (await fetch('/api/v1/sync/status', { credentials: 'include' })).json());
  expect(answer.data.projects.map((p: { title: string; language: string }) => [p.title, p.language])).toEqual([['The Shadows', 'fr']]);
});

test('the list view survives a reload', async () => {
  const page = await register('liste@example.test');
  const list = page.getByRole('radio', { name: fr('library.view.list') });
  await list.click();
  expect(await list.getAttribute('aria-checked')).toBe('true');
  // The choice is written to the device's store after the click; a reload
  // closes the store's connection and drops a write still on its way.
  const stored = async () => (await deviceRows<{ key: string; value: unknown }>(page, 'settings')).find((row) => row.key === 'library.view')?.value;
  await expect.poll(stored).toBe('list');
  await page.reload();
  await inLibrary(page);
  await expect.poll(() => list.getAttribute('aria-checked')).toBe('true');
});

test("a card's open menu shows whole beyond the card and clear of the rail, in the grid and in the list, at both window sizes", async () => {
  const page = await register('menus@example.test');
  await page.goto(`${s.origin}/app/projects/new`);
  await create(page, 'Les Ombres');
  await page.goto(`${s.origin}/app/`);
  // Cards far from the screen are neither laid out nor painted, and a card's
  // painting is clipped to its box: a menu cut at the card's edge could not be
  // reached; the first column's menu, opened towards the start, met the rail.
  const button = menuOf(page, 'Les Ombres');
  const last = page.getByRole('menuitem', { name: fr('library.actions.trash') });
  for (const [width, height] of [[1440, 900], [1024, 700]] as const) {
    await page.setViewportSize({ width, height });
    for (const view of ['grid', 'list'] as const) {
      await page.getByRole('radio', { name: fr(`library.view.${view}`) }).click();
      await button.click();
      await last.waitFor();
      const card = await button.evaluate((own) => {
        const box = own.closest('.om-pcard')!.getBoundingClientRect();
        return { left: box.left, bottom: box.bottom };
      });
      const seen = await page.getByRole('menu').evaluate((menu) => {
        const box = menu.getBoundingClientRect();
        const inside = box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight;
        // The middle of each edge and each item are the menu's own, never something drawn over it.
        const [x, y] = [(box.left + box.right) / 2, (box.top + box.bottom) / 2];
        const points = [[box.left + 3, y], [box.right - 3, y], [x, box.top + 3], [x, box.bottom - 3]];
        for (const item of menu.querySelectorAll('[role="menuitem"]')) {
          const at = item.getBoundingClientRect();
          points.push([at.left + at.width / 2, at.top + at.height / 2]);
        }
        const covered = points.filter(([px, py]) => !menu.contains(document.elementFromPoint(px!, py!)));
        return { inside, covered: covered.length, left: box.left, bottom: box.bottom };
      });
      const where = `${view} at ${width}×${height}`;
      expect({ inside: seen.inside, covered: seen.covered }, where).toEqual({ inside: true, covered: 0 });
      expect(seen.bottom > card.bottom || seen.left < card.left, where).toBe(true);
      await last.click({ trial: true });
      await page.keyboard.press('Escape');
      await page.getByRole('menu').waitFor({ state: 'detached' });
    }
  }
});

test("the next start shows the writer's shelves before the page's code has run, then gives way to the page with no loading shelf between; a picture out of date is kept anew", async () => {
  const page = await register('reprise@example.test');
  await page.goto(`${s.origin}/app/projects/new`);
  await create(page, 'Les Ombres');
  await page.goto(`${s.origin}/app/`);
  await page.locator('#root .om-wrap:not([inert]) .om-pcard', { hasText: 'Les Ombres' }).waitFor();
  // The picture is kept after the frame that shows the card is painted: a
  // reload before that would start without one.
  await page.waitForFunction(() => localStorage.getItem('ombrail.frame')?.includes('Les Ombres') === true);
  // Watched from the next start's very first script on: what the picture held
  // once drawn, and whether a loading shelf was ever seen on the page.
  await page.context().addInitScript(() => {
    const seen = { picture: null as string[] | null, loading: false };
    Object.assign(window, { seen });
    new MutationObserver(() => {
      const picture = document.getElementById('last-frame');
      if (picture && seen.picture === null) seen.picture = [...picture.querySelectorAll('.om-pcard-title')].map((title) => title.textContent ?? '');
      const shown = picture === null ? document : picture;
      if (shown.querySelector('[role="tabpanel"] [aria-busy="true"]')) seen.loading = true;
    }).observe(document, { childList: true, subtree: true });
  });
  await page.reload();
  await page.locator('#root .om-wrap:not([inert]) .om-pcard', { hasText: 'Les Ombres' }).waitFor();
  await page.locator('#last-frame').waitFor({ state: 'detached' });
  expect(await page.evaluate(() => (window as unknown as { seen: unknown }).seen)).toEqual({ picture: ['Les Ombres'], loading: false });
  // Another address of the application starts without it.
  await page.goto(`${s.origin}/app/projects/new`);
  await page.getByLabel(fr('library.newProjectPage.titleLabel'), { exact: true }).waitFor();
  expect(await page.evaluate(() => (window as unknown as { seen: { picture: unknown } }).seen.picture)).toBeNull();
  // A book made since, the library never shown: the next start's picture is
  // out of date, and the page that takes its place keeps the new one.
  await create(page, 'Les Lueurs');
  await page.goto(`${s.origin}/app/`);
  await page.locator('#root .om-wrap:not([inert]) .om-pcard', { hasText: 'Les Lueurs' }).waitFor();
  await page.locator('#last-frame').waitFor({ state: 'detached' });
  expect(await page.evaluate(() => (window as unknown as { seen: unknown }).seen)).toEqual({ picture: ['Les Ombres'], loading: false });
  await page.waitForFunction(() => localStorage.getItem('ombrail.frame')?.includes('Les Lueurs') === true);
  await page.reload();
  await page.locator('#root .om-wrap:not([inert]) .om-pcard', { hasText: 'Les Lueurs' }).waitFor();
  expect(await page.evaluate(() => (window as unknown as { seen: { picture: unknown } }).seen.picture)).toEqual(['Les Lueurs', 'Les Ombres']);
});
