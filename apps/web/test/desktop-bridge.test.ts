import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { build } from 'vite';
import { launchChromium, serveStatic, type StaticServer } from '@ombrail/test-browser';

// The desktop bundle in Chromium, its host played by a scripted bridge: what
// the page's links do, and the link the program was started with.
const SERVER = 'https://account.example.test';
let scratch: string;
let site: StaticServer;

beforeAll(async () => {
  scratch = await mkdtemp(join(tmpdir(), 'ombrail-desktop-bridge-'));
  process.env['VITE_API_BASE_URL'] = SERVER;
  await build({ root: join(import.meta.dirname, '..'), mode: 'desktop', logLevel: 'silent', build: { outDir: scratch } });
  delete process.env['VITE_API_BASE_URL'];
  site = await serveStatic(scratch);
}, 120_000);
afterAll(async () => {
  await site?.close();
  await rm(scratch, { recursive: true, force: true });
});

/** Runs in the page before its scripts: the host's side of the bridge. */
function scriptedHost() {
  const calls: [string, unknown][] = [];
  const pushed: string[] = [];
  const push = history.pushState.bind(history);
  history.pushState = (state, unused, url) => {
    pushed.push(String(url));
    push(state, unused, url);
  };
  Object.assign(window, { __calls: calls, __pushed: pushed });
  (window as unknown as { __OMBRAIL__: unknown }).__OMBRAIL__ = {
    async invoke(cmd: string, args: unknown) {
      calls.push([cmd, args]);
      if (cmd === 'app_info') return { os: 'linux', version: '1.0.0' };
      if (cmd === 'plugin:deep-link|get_current') return ['ombrail://open/p1'];
      if (cmd === 'plugin:updater|check') return null;
      // The menu bar is made as the native side makes it: a resource to set as the program's.
      if (cmd === 'plugin:menu|new') return { rid: 1 };
      return null;
    },
    async listen() {
      return async () => undefined;
    },
  };
}

test('links: https opens in the browser, plain http is refused, the own origin stays; the starting link is followed once', async () => {
  const chromium = await launchChromium();
  try {
    const page = await (await chromium.newContext()).newPage();
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.route(`${SERVER}/**`, (route) =>
      route.fulfill({ status: 401, contentType: 'application/json', body: '{"error":{"code":"unauthenticated"}}', headers: { 'Access-Control-Allow-Origin': '*' } }),
    );
    await page.addInitScript(scriptedHost);
    await page.goto(`${site.origin}/index.html`);

    // Started by a link to a project while signed out: sign-in, with the way back.
    await page.waitForFunction(() => location.hash === '#/login?redirect=%2Fp%2Fp1');
    const pushed = await page.evaluate(() => (window as unknown as { __pushed: string[] }).__pushed);
    expect(pushed.filter((url) => url.includes('/p/p1') || url.includes('%2Fp%2Fp1'))).toHaveLength(1);

    await page.evaluate(() => {
      // Away from the toasts' corner.
      const box = document.createElement('nav');
      box.style.cssText = 'position:fixed;left:0;bottom:0;display:flex;gap:16px;z-index:1';
      document.body.append(box);
      for (const [id, href] of [['https', 'https://example.org/page'], ['http', 'http://example.org/page'], ['own', '#/register']]) {
        const link = document.createElement('a');
        link.id = id!;
        link.href = href!;
        link.textContent = id!;
        box.append(link);
      }
    });
    const opened = () =>
      page.evaluate(() => (window as unknown as { __calls: [string, { url?: string }][] }).__calls.filter(([cmd]) => cmd === 'plugin:opener|open_url').map(([, args]) => args.url));

    await page.click('#https', { button: 'middle' });
    await expect.poll(opened).toEqual(['https://example.org/page']);
    expect(page.url()).toContain(site.origin);

    await page.click('#http');
    await page.getByRole('region').getByText(/navigateur|browser/).waitFor();
    expect(await opened()).toHaveLength(1);

    await page.click('#own');
    await page.waitForFunction(() => location.hash === '#/register');
    expect(await opened()).toHaveLength(1);
    expect(errors).toEqual([]);
  } finally {
    await chromium.close();
  }
});
