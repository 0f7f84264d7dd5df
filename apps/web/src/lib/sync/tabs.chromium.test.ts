// @vitest-environment node
// The sync lock handed from tab to tab in a real browser: Web Locks and
// BroadcastChannel as Chromium implements them, two pages of one origin.
import { launchChromium, serveStatic, type ChromiumSession, type StaticServer } from '@ombrail/test-browser';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { transformWithOxc } from 'vite';
import { afterAll, beforeAll, expect, test } from 'vitest';

const PAGE = `<!doctype html><meta charset="utf-8"><title>tabs</title>
<script type="module">
import { TabCoordinator, browserTabEnv } from './tabs.js';
const log = [];
let coordinator = null;
window.tabs = {
  log,
  async start() {
    coordinator = new TabCoordinator(browserTabEnv(), 'ombrail-sync-u1', (error) => log.push('error ' + error));
    coordinator.subscribe((message) => log.push('message ' + message.type));
    return coordinator.lead(() => log.push('leads'));
  },
  post: (type) => coordinator.post({ type }),
  close: () => coordinator.close(),
};
</script>`;

let folder: string;
let server: StaticServer;
let chromium: ChromiumSession;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), 'ombrail-tabs-'));
  const source = readFileSync(new URL('./tabs.ts', import.meta.url), 'utf8');
  writeFileSync(join(folder, 'tabs.js'), (await transformWithOxc(source, 'tabs.ts')).code);
  writeFileSync(join(folder, 'index.html'), PAGE);
  server = await serveStatic(folder);
  chromium = await launchChromium();
});

afterAll(async () => {
  await chromium?.close();
  await server?.close();
  rmSync(folder, { recursive: true, force: true });
});

async function tab(context: Awaited<ReturnType<ChromiumSession['newContext']>>): Promise<Page> {
  const page = await context.newPage();
  await page.goto(`${server.origin}/`);
  await page.waitForFunction(() => 'tabs' in window);
  return page;
}

declare global {
  interface Window {
    tabs: { log: string[]; start(): Promise<boolean>; post(type: string): void; close(): void };
  }
}

test('one tab leads; the lock passes on when it closes and when its page ends', async () => {
  const context = await chromium.newContext();
  const [first, second, third] = [await tab(context), await tab(context), await tab(context)];
  expect(await first.evaluate(() => window.tabs.start())).toBe(true);
  expect(await second.evaluate(() => window.tabs.start())).toBe(false);
  expect(await third.evaluate(() => window.tabs.start())).toBe(false);

  await first.evaluate(() => window.tabs.post('state'));
  await expect.poll(() => second.evaluate(() => window.tabs.log)).toEqual(['message state']);
  expect(await first.evaluate(() => window.tabs.log)).toEqual([]);

  await first.evaluate(() => window.tabs.close());
  await expect.poll(() => second.evaluate(() => window.tabs.log)).toContain('leads');
  expect(await third.evaluate(() => window.tabs.log)).not.toContain('leads');

  // A page that ends without closing loses its lock through the browser.
  await second.close();
  await expect.poll(() => third.evaluate(() => window.tabs.log)).toContain('leads');
  await context.close();
});
