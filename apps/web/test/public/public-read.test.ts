// @vitest-environment node
// The reading page and the invitation page in Chromium, as a visitor without
// an account opens them: the server's answers are scripted, so each case
// shows one page state and what the page sent.
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { expectFits, fr, useStage } from '../sign-in/harness';

const s = useStage();
const API = '/api/v1';

const block = (index: number, text: string, style = 'normal') => ({ index, style, content: [{ text }] });
const edition = {
  format: 1,
  title: 'Les marées',
  subtitle: '',
  author: 'Ana',
  language: 'fr',
  words: 420,
  builtAt: 1,
  chapters: [
    { id: 'c1', title: 'Le port', scenes: [{ id: 's1', title: '', blocks: [block(0, `La nuit tombait sur le port. ${'Les voiles battaient. '.repeat(20)}`), block(1, 'Un chien aboya.')] }] },
    { id: 'c2', title: '', scenes: [] },
    { id: 'c3', title: 'La falaise', scenes: [{ id: 's2', title: 'Aube', blocks: [block(0, '', 'separator'), block(1, 'Le vent <b>fort</b>.')] }] },
  ],
};
const reading = { status: 200, body: { data: { edition, link: { allow_comments: true }, published_at: '2026-12-01T10:00:00Z' } } };

function script(method: string, path: string, answer: object) {
  s.server.http.once(method, `${API}${path}`, answer);
}

async function visit(token: string, viewport = { width: 1440, height: 900 }): Promise<Page> {
  const context = await s.chromium.newContext({ locale: 'fr-FR', viewport });
  const page = await context.newPage();
  await page.goto(`${s.origin}/app/read/${token}`);
  return page;
}

/** Selects from the start of one paragraph's text to `length` characters into another's. */
async function select(page: Page, from: number, to: number, length: number): Promise<void> {
  await page.evaluate(
    ({ from, to, length }) => {
      const blocks = document.querySelectorAll('[data-scene="s1"][data-block]');
      const range = document.createRange();
      range.setStart(blocks[from]!.firstChild!, 0);
      range.setEnd(blocks[to]!.firstChild!, length);
      document.getSelection()!.removeAllRanges();
      document.getSelection()!.addRange(range);
    },
    { from, to, length },
  );
}

test('unavailable on 404, retry on a server error, then the edition with its contents', async () => {
  script('GET', '/public/read/gone', { status: 404, body: { error: { code: 'not_found' } } });
  const gone = await visit('gone');
  await gone.getByRole('heading', { level: 1, name: fr('public.unavailable.title') }).waitFor();
  expect(await gone.locator('meta[name="robots"]').getAttribute('content')).toBe('noindex, nofollow');

  script('GET', '/public/read/flaky', { status: 500, body: { error: { code: 'server_error' } } });
  const page = await visit('flaky');
  await page.getByRole('heading', { level: 1, name: fr('public.error.title') }).waitFor();
  script('GET', '/public/read/flaky', reading);
  script('GET', '/public/read/flaky/comments', { status: 200, body: { data: [] } });
  await page.getByRole('button', { name: fr('public.error.retry') }).click();
  await page.getByRole('heading', { level: 1, name: 'Les marées' }).waitFor();
  const toc = page.getByRole('navigation', { name: fr('public.toc') });
  expect(await toc.getByRole('link').allTextContents()).toEqual(['Le port', fr('public.untitledChapter', { n: 2 }), 'La falaise']);
  expect(await page.getByText('Le vent <b>fort</b>.').count()).toBe(1);
  // The empty chapter does not make the whole edition empty; a scene of breaks and text keeps its button.
  expect(await page.getByText(fr('public.empty')).count()).toBe(0);
  expect(await page.getByRole('button', { name: fr('public.comment.scene') }).count()).toBe(2);
  await expectFits(page);
}, 90_000);

test('a passage in one paragraph is commented with an empty honeypot and a short quote; across two, no bar; a stale passage offers the reload', async () => {
  script('GET', '/public/read/tok', reading);
  script('GET', '/public/read/tok/comments', { status: 200, body: { data: [] } });
  const page = await visit('tok');
  await page.getByRole('heading', { level: 1, name: 'Les marées' }).waitFor();
  const bar = page.getByRole('region', { name: fr('public.comment.selection') });

  await select(page, 0, 0, 300);
  await bar.waitFor();
  await select(page, 0, 1, 5);
  await bar.waitFor({ state: 'detached' });
  await select(page, 0, 0, 300);

  await bar.getByRole('button').click();
  const dialog = page.getByRole('dialog', { name: fr('public.comment.title') });
  await dialog.getByLabel(fr('public.comment.name')).fill('Lou');
  await dialog.getByLabel(fr('public.comment.text')).fill('Très beau début.');
  script('POST', '/public/read/tok/comments', { status: 200, body: { data: {} } });
  script('GET', '/public/read/tok/comments', { status: 200, body: { data: [] } });
  await dialog.getByRole('button', { name: fr('public.comment.submit') }).click();
  await dialog.getByText(fr('public.comment.sent')).waitFor();
  const sent = s.server.http.requestsTo('POST', `${API}/public/read/tok/comments`).at(-1)!.json as Record<string, unknown>;
  expect(sent).toMatchObject({ website: '', name: 'Lou', text: 'Très beau début.', scene_id: 's1', block_index: 0 });
  expect((sent['quote'] as string).length).toBe(200);
  await dialog.getByRole('button', { name: fr('common.close') }).first().click();

  // The owner published again: this passage is gone.
  await page.getByRole('button', { name: fr('public.comment.scene') }).last().click();
  await dialog.getByLabel(fr('public.comment.name')).fill('Lou');
  await dialog.getByLabel(fr('public.comment.text')).fill('Et ici ?');
  script('POST', '/public/read/tok/comments', { status: 422, body: { error: { code: 'validation_failed', fields: { block_index: ['stale'] } } } });
  await dialog.getByRole('button', { name: fr('public.comment.submit') }).click();
  await dialog.getByText(fr('public.comment.stale')).waitFor();
  script('GET', '/public/read/tok', reading);
  script('GET', '/public/read/tok/comments', { status: 200, body: { data: [] } });
  const before = s.server.http.requestsTo('GET', `${API}/public/read/tok`).length;
  await dialog.getByRole('button', { name: fr('public.comment.reload') }).click();
  await expect.poll(() => s.server.http.requestsTo('GET', `${API}/public/read/tok`).length).toBe(before + 1);
  expect(await dialog.count()).toBe(0);
}, 90_000);

test('a filled honeypot shows success and sends nothing; a report with only a reason sends only the reason; a phone fits', async () => {
  script('GET', '/public/read/phone', reading);
  script('GET', '/public/read/phone/comments', { status: 200, body: { data: [] } });
  const page = await visit('phone', { width: 390, height: 844 });
  await page.getByRole('heading', { level: 1, name: 'Les marées' }).waitFor();
  await expectFits(page);

  await page.getByRole('button', { name: fr('public.comment.scene') }).first().click();
  const dialog = page.getByRole('dialog', { name: fr('public.comment.title') });
  await dialog.getByLabel(fr('public.comment.name')).fill('Robot');
  await dialog.getByLabel(fr('public.comment.text')).fill('Achetez !');
  await dialog.locator('input[name="website"]').evaluate((input: HTMLInputElement) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, 'http://spam.example');
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await dialog.getByRole('button', { name: fr('public.comment.submit') }).click();
  await dialog.getByText(fr('public.comment.sent')).waitFor();
  expect(s.server.http.requestsTo('POST', `${API}/public/read/phone/comments`)).toHaveLength(0);
  await dialog.getByRole('button', { name: fr('common.close') }).first().click();

  await page.getByRole('button', { name: fr('public.report.open') }).click();
  const report = page.getByRole('dialog', { name: fr('public.report.title') });
  // The two optional fields say so once each, the field's own mark and not the label's.
  expect((await report.textContent())!.split(`(${fr('ui.field.optional')})`)).toHaveLength(3);
  await report.getByRole('button', { name: fr('public.report.submit') }).click();
  await report.getByText(fr('public.report.reasonRequired')).waitFor();
  await report.getByLabel(fr('public.report.reasons.copyright')).check();
  await report.getByLabel(fr('public.report.details')).fill('   ');
  script('POST', '/public/read/phone/report', { status: 204 });
  await report.getByRole('button', { name: fr('public.report.submit') }).click();
  await report.getByText(fr('public.report.sent')).waitFor();
  expect(s.server.http.requestsTo('POST', `${API}/public/read/phone/report`).map((request) => request.json)).toEqual([{ website: '', reason: 'copyright' }]);
}, 90_000);

test('invitation: no token is invalid without asking; the token leaves the address and survives a reload; signed out without account, register first', async () => {
  const context = await s.chromium.newContext({ locale: 'fr-FR', viewport: { width: 1024, height: 700 } });
  const page = await context.newPage();
  await page.goto(`${s.origin}/app/invite`);
  await page.getByRole('heading', { name: fr('invite.invalid.title') }).waitFor();
  expect(s.server.http.requests.filter((request) => request.path.startsWith(`${API}/invitations/`))).toHaveLength(0);

  const preview = { status: 200, body: { data: { project_title: 'Les marées', inviter_name: 'Ana', role: 'coauthor', email_hint: 'l…@example.test', expires_at: '2026-12-20T10:00:00Z', account_exists: false } } };
  script('GET', '/invitations/t0k3n', preview);
  await page.goto(`${s.origin}/app/invite?token=t0k3n`);
  const title = page.getByRole('heading', { name: fr('invite.title', { inviter: 'Ana', title: 'Les marées' }) });
  await title.waitFor();
  await page.waitForURL(`${s.origin}/app/invite`);
  script('GET', '/invitations/t0k3n', preview);
  await page.reload();
  await title.waitFor();
  await page.getByText(fr('invite.registerFirst')).waitFor();
  const links = page.locator('.om-btn--block');
  expect(await links.allTextContents()).toEqual([fr('invite.register'), fr('invite.login')]);
  for (const href of await links.evaluateAll((all) => all.map((link) => (link as HTMLAnchorElement).href))) {
    expect(new URL(href).searchParams.get('redirect')).toBe('/invite?token=t0k3n');
  }
  expect(await links.first().getAttribute('class')).toContain('om-btn--primary');
  await expectFits(page);
}, 90_000);
