import { mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { build } from 'vite';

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
  await make('desktop');
}, 120_000);
afterAll(() => rm(scratch, { recursive: true, force: true }));

test('the web build carries no desktop code and lives under /app', () => {
  expect(out.web.scripts).not.toContain('__OMBRAIL__');
  expect(out.web.scripts).not.toContain('app_info');
  expect(out.web.html).toMatch(/src="\/app\/assets\/index-[\w-]+\.js"/);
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
