import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { launchChromium, serveStatic, type ChromiumSession, type StaticServer } from './index';

let folder: string;
let server: StaticServer;
let chromium: ChromiumSession;

beforeAll(async () => {
  folder = await mkdtemp(join(tmpdir(), 'ombrail-static-'));
  await writeFile(join(folder, 'index.html'), '<!doctype html><button id="b" onclick="this.textContent=\'clicked\'">go</button>');
  server = await serveStatic(folder);
  chromium = await launchChromium();
});

afterAll(async () => {
  await chromium?.close();
  await server?.close();
  await rm(folder, { recursive: true, force: true });
});

test('Debian Chromium renders a served page and takes a click', async () => {
  const context = await chromium.newContext();
  const page = await context.newPage();
  await page.goto(`${server.origin}/some/route`);
  await page.click('#b');
  expect(await page.textContent('#b')).toBe('clicked');
  await context.close();
});

test('the static server refuses a path that leaves its folder', async () => {
  const answer = await fetch(`${server.origin}/..%2F..%2F..%2Fetc%2Fpasswd`);
  expect(answer.status).toBe(403);
});
