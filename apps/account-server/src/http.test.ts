import { afterAll, beforeAll, expect, it } from 'vitest';
import { HttpServer, ok } from './http';

let server: HttpServer;
beforeAll(async () => {
  server = await HttpServer.start();
});
afterAll(async () => {
  await server.close();
});

it('answers scripted one-off answers in the order they were given, then the lasting one', async () => {
  server.on('GET', '/api/v1/me', ok('lasting'));
  server.once('GET', '/api/v1/me', { status: 503 });
  server.once('GET', '/api/v1/me', { status: 429 });
  const statuses: number[] = [];
  for (let i = 0; i < 3; i += 1) statuses.push((await fetch(`${server.url}/api/v1/me`)).status);
  expect(statuses).toEqual([503, 429, 200]);
});

it('answers 400 when a handler fails, rather than leaving the request unanswered', async () => {
  server.once('POST', '/api/v1/fails', () => {
    throw new Error('handler failed');
  });
  const answer = await fetch(`${server.url}/api/v1/fails`, { method: 'POST' });
  expect([answer.status, await answer.json()]).toEqual([400, { error: { code: 'bad_request' } }]);
});
