import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { AccountServer } from './account-server';

let folder: string;
let server: AccountServer;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), 'ombrail-pages-'));
  const build = join(folder, 'dist');
  mkdirSync(join(build, 'assets'), { recursive: true });
  writeFileSync(join(build, 'index.html'), '<!doctype html><title>page</title>');
  writeFileSync(join(build, 'assets', 'start.js'), 'export {};');
  writeFileSync(join(build, '.hidden'), 'hidden');
  writeFileSync(join(folder, 'secret.txt'), 'secret');
  symlinkSync(join(folder, 'secret.txt'), join(build, 'assets', 'link.txt'));
  server = await AccountServer.start({ pages: build });
});
afterAll(async () => {
  await server.close();
  rmSync(folder, { recursive: true, force: true });
});

describe('the web pages the local server serves under /app', () => {
  it.each([
    ['a read link: the page, which routes by its address', '/app/read/abc-DEF_1', 'text/html; charset=utf-8', '<title>page</title>'],
    ['the base itself', '/app/', 'text/html; charset=utf-8', '<title>page</title>'],
    ['a file of the build', '/app/assets/start.js', 'text/javascript; charset=utf-8', 'export {};'],
    ['a way up, encoded', '/app/..%2fsecret.txt', 'text/html; charset=utf-8', '<title>page</title>'],
    ['a link out of the build', '/app/assets/link.txt', 'text/html; charset=utf-8', '<title>page</title>'],
    ['a hidden name', '/app/.hidden', 'text/html; charset=utf-8', '<title>page</title>'],
    ['a malformed escape', '/app/%E0%A4%A', 'text/html; charset=utf-8', '<title>page</title>'],
  ])('%s', async (_case, path, type, body) => {
    const answer = await fetch(`${server.url}${path}`);
    expect([answer.status, answer.headers.get('content-type'), answer.headers.get('x-content-type-options'), await answer.text()]).toEqual([200, type, 'nosniff', expect.stringContaining(body)]);
  });

  it('keeps the API its own', async () => {
    expect((await fetch(`${server.url}/api/v1/me`)).status).toBe(401);
  });
});
