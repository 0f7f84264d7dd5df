import { mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { build, preview } from 'vite';
import { launchChromium } from '@ombrail/test-browser';
import { desktopServerBase } from './vite.config';

// Both builds, made into a scratch folder: what each carries, and that the
// desktop page has no inline script for the window's policy to refuse.
let scratch: string;
const out: Record<'web' | 'desktop', { html: string; scripts: string }> = {} as never;

async function make(mode: 'web' | 'desktop') {
  const outDir = join(scratch, mode);
  await build({ root: import.meta.dirname, mode: mode === 'desktop' ? 'desktop' : 'production', logLevel: 'silent', build: { outDir } });
  const assets = await readdir(join(outDir, 'assets'));
  const scripts = await Promise.all(assets.filter((f) => f.endsWith('.js')).map((f) => readFile(join(outDir, 'assets', f), 'utf8')));
  out[mode] = { html: await readFile(join(outDir, 'index.html'), 'utf8'), scripts: scripts.join('\n') };
}

beforeAll(async () => {
  scratch = await mkdtemp(join(tmpdir(), 'ombrail-web-build-'));
  await make('web');
  process.env['VITE_API_BASE_URL'] = 'https://account.example.test/';
  await make('desktop');
  delete process.env['VITE_API_BASE_URL'];
}, 120_000);
afterAll(() => rm(scratch, { recursive: true, force: true }));

test('the web build carries no desktop code and lives under /app', () => {
  expect(out.web.scripts).not.toContain('__OMBRAIL__');
  expect(out.web.scripts).not.toContain('app_info');
  expect(out.web.html).toMatch(/src="\/app\/assets\/index-[\w-]+\.js"/);
});

test('the web build carries the desktop page’s policy in a meta, the desktop build gets it from the window', () => {
  const policy = (/<meta http-equiv="Content-Security-Policy" content="([^"]+)"/.exec(out.web.html)?.[1] ?? '').replaceAll('&#39;', "'");
  expect(policy).toContain("script-src 'self' 'wasm-unsafe-eval'");
  expect(policy).toContain("connect-src 'self' blob:;");
  expect(policy).toContain("object-src 'none'");
  expect(policy).not.toContain('frame-ancestors');
  expect(out.web.html.indexOf('Content-Security-Policy')).toBeLessThan(out.web.html.indexOf('<script'));
  expect(out.desktop.html).not.toContain('Content-Security-Policy');
});

test('the web build runs in Chromium under /app: an unknown route is not found, sign-in opens without a server', async () => {
  const server = await preview({
    root: import.meta.dirname,
    logLevel: 'silent',
    build: { outDir: join(scratch, 'web') },
    preview: { host: '127.0.0.1', port: 0, strictPort: false },
  });
  const chromium = await launchChromium();
  try {
    const page = await (await chromium.newContext()).newPage();
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(new URL('app/some/route', server.resolvedUrls!.local[0]).href);
    await page.waitForSelector('.om-auth h1');
    expect(await page.title()).toMatch(/^(Page introuvable|Page not found) — Ombrail$/);
    // No account server answers here: the guest guard counts that as nobody.
    await page.goto(new URL('/app/login?redirect=%2F%2Fevil.example', server.resolvedUrls!.local[0]).href);
    await page.waitForSelector('.om-auth form input[name="password"]');
    expect(await page.locator('a[href*="/register"]').getAttribute('href')).toBe('/app/register');
    expect(await page.evaluate(() => '__OMBRAIL__' in window)).toBe(false);
    expect(errors).toEqual([]);
  } finally {
    await chromium.close();
    await server.close();
  }
});

test('the desktop build reaches the bridge, with relative addresses and no inline script', () => {
  expect(out.desktop.scripts).toContain('__OMBRAIL__');
  expect(out.desktop.scripts).toContain('app_info');
  expect(out.desktop.html).toMatch(/src="\.\/assets\/index-[\w-]+\.js"/);
  const scripts = [...out.desktop.html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)];
  expect(scripts.length).toBeGreaterThan(0);
  for (const [, attributes, body] of scripts) {
    expect(attributes).toMatch(/\bsrc=/);
    expect(body!.trim()).toBe('');
  }
});

test.each([
  ['desktop', '\\./', '', true],
  ['web', '/app/', ' data-home="/app/"', false],
] as const)('the %s page draws its kept frame first: the style sheet, then the frame script after the root', async (build, base, home, modulesLast) => {
  const { html } = out[build];
  const script = new RegExp(`<script src="${base}last-frame\\.js" data-build="([0-9a-f]{16})"${home}></script>`).exec(html);
  expect(script).not.toBeNull();
  expect(html.indexOf('rel="stylesheet"')).toBeLessThan(script!.index);
  expect(html.indexOf('<div id="root">')).toBeLessThan(script!.index);
  // The window asks for the modules after the frame's files; a browser finds
  // them in the head at once (a module runs after the page is parsed anyway).
  expect(script!.index < html.indexOf('type="module"')).toBe(modulesLast);
  expect(script!.index < html.indexOf('rel="modulepreload"')).toBe(modulesLast);
  expect(await readFile(join(scratch, build, 'last-frame.js'), 'utf8')).toContain('ombrail.frame');
});

test("the desktop page asks for the native platform's module and the local store's, with what they import, among its first requests", async () => {
  const preloaded = (html: string) => [...html.matchAll(/<link rel="modulepreload"[^>]*href="\.\/(assets\/[^"]+)"/g)].map((found) => found[1]!);
  const texts = await Promise.all(preloaded(out.desktop.html).map((file) => readFile(join(scratch, 'desktop', file), 'utf8')));
  const all = texts.join('\n');
  expect(all).toContain('app_info');
  expect(all).toContain('CREATE TABLE IF NOT EXISTS docs');
  // The store's first reads need no replicated documents' library: it comes with the workspace's code, after the first screen.
  expect(all.includes('Yjs was already imported'), 'the replicated documents’ library is among the first requests').toBe(false);
  // Every module the store's imports, so nothing is asked for one import after another.
  for (const text of texts) {
    for (const [, file] of text.matchAll(/from"\.\/([^"]+\.js)"/g)) expect(out.desktop.html).toContain(`assets/${file}`);
  }
  expect(out.web.html).not.toContain('app_info');
  expect(preloaded(out.web.html).join()).not.toMatch(/sqlite|desktop/);
});

test.each([
  ['https://account.example.test/', 'https://account.example.test'],
  ['http://127.0.0.1:8787', 'http://127.0.0.1:8787'],
  ['http://localhost:8787', 'http://localhost:8787'],
  [undefined, null],
  ['', null],
  ['ombrail-app://localhost', null],
  ['http://account.example.test', null],
  ['http://127.0.0.1.example.test', null],
])('the desktop server base %j gives %j', (value, base) => {
  if (base === null) expect(() => desktopServerBase(value)).toThrow(/VITE_API_BASE_URL/);
  else expect(desktopServerBase(value)).toBe(base);
});

test('the desktop build stops without the account server\'s address', async () => {
  await expect(
    build({ root: import.meta.dirname, mode: 'desktop', logLevel: 'silent', build: { outDir: join(scratch, 'refused'), write: false } }),
  ).rejects.toThrow(/VITE_API_BASE_URL/);
});
