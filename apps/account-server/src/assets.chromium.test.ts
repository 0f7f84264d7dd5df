// @vitest-environment node
// Project files opened straight from the server in a real browser: a page
// uploaded as a file is downloaded, never shown, and a file whose bytes lie
// about their type is not read as a page.
import { launchChromium, type ChromiumSession } from '@ombrail/test-browser';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { AccountServer } from './account-server';

const PROJECT = '0000000000000000000000000p';
/** A script that calls the server back if it ever runs. */
const PAGE = '<!doctype html><title>piège</title><script>fetch("/api/v1/ran")</script><p>piège</p>';

let server: AccountServer;
let chromium: ChromiumSession;
let token: string;

beforeAll(async () => {
  server = await AccountServer.start({ verifyOnRegistration: true });
  chromium = await launchChromium();
  const registered = await fetch(`${server.url}/api/v1/auth/register`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ name: 'Ana', email: 'ana@example.org', password: 'long enough!!', locale: 'fr', device: { name: 'Poste' } }),
  });
  token = ((await registered.json()) as { data: { token: string } }).data.token;
  await call('PUT', `/projects/${PROJECT}`, JSON.stringify({ title: 'Roman' }));
});

afterAll(async () => {
  await chromium?.close();
  await server?.close();
});

function call(method: string, path: string, body?: BodyInit) {
  const headers: Record<string, string> = { Authorization: `Bearer ${token}` };
  if (typeof body === 'string') headers['Content-Type'] = 'application/json';
  return fetch(`${server.url}/api/v1${path}`, { method, headers, body });
}

async function upload(id: string, kind: string, type: string, name: string, content: string) {
  const form = new FormData();
  form.append('id', id);
  form.append('kind', kind);
  form.append('file', new Blob([content], { type }), name);
  return (await call('POST', `/projects/${PROJECT}/assets`, form)).status;
}

describe('project files opened in a browser', () => {
  it('downloads an uploaded page with its script never run, and reads a file posing as a picture as a picture', async () => {
    expect(await upload('page1', 'other', 'text/html', 'notes.html', PAGE)).toBe(200);
    expect(await upload('img1', 'image', 'image/png', 'portrait.png', PAGE)).toBe(200);
    // Each kind takes only its own types, and a type must be a type.
    expect(await upload('img2', 'image', 'text/html', 'x.png', PAGE)).toBe(422);
    expect(await upload('odd', 'other', 'not a/type"', 'x', PAGE)).toBe(422);

    const headersOf = async (id: string) => Object.fromEntries([...(await call('GET', `/assets/${id}`)).headers].filter(([name]) => /^(content-|x-content)/.test(name)));
    expect(await headersOf('page1')).toMatchObject({
      'content-type': 'text/html',
      'x-content-type-options': 'nosniff',
      'content-disposition': `attachment; filename="notes.html"; filename*=UTF-8''notes.html`,
      'content-security-policy': expect.stringMatching(/default-src 'none'.*sandbox/),
    });
    expect((await headersOf('img1'))['content-disposition']).toMatch(/^inline;/);

    const context = await chromium.newContext({ acceptDownloads: true, extraHTTPHeaders: { Authorization: `Bearer ${token}` } });
    try {
      const page = await context.newPage();
      const download = page.waitForEvent('download');
      const opened = page.goto(`${server.url}/api/v1/assets/page1`).then(
        () => 'shown',
        () => 'not shown',
      );
      expect((await download).suggestedFilename()).toBe('notes.html');
      expect(await opened).toBe('not shown');
      expect(page.url()).toBe('about:blank');

      const picture = await page.goto(`${server.url}/api/v1/assets/img1`);
      expect(picture?.status()).toBe(200);
      // Read as the type it was given: no page was parsed, so no script exists to run.
      expect(await page.evaluate(() => [document.contentType, document.querySelectorAll('script, p').length])).toEqual(['image/png', 0]);
    } finally {
      await context.close();
    }
    expect(server.http.requests.filter((request) => request.path === '/api/v1/ran')).toEqual([]);
  });
});
