// @vitest-environment node
// The local account server as `make run` starts it, serving the web build
// under /app: the read link it hands out opens the reading page in a browser
// that has never seen the program.
import { AccountServer } from '@ombrail/account-server';
import { expect, test } from 'vitest';
import { useStage } from '../sign-in/harness';

const s = useStage();
const PROJECT = '0000000000000000000000000p';

test('a read link from the local server opens the reading page it serves itself', async () => {
  const server = await AccountServer.start({ pages: s.pages });
  try {
    const call = async (method: string, path: string, body: unknown, token?: string) => {
      const answer = await fetch(`${server.url}/api/v1${path}`, {
        method,
        headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : { 'X-XSRF-TOKEN': server.http.csrfToken }) },
        body: JSON.stringify(body),
      });
      return (await answer.json()).data;
    };
    const device = { name: 'Poste', platform: 'linux', app_version: 't' };
    const { token } = await call('POST', '/auth/register', { name: 'Ana', email: 'ana@example.test', password: 'long enough!!', locale: 'fr', device });
    await call('PUT', `/projects/${PROJECT}`, { title: 'Les marées' }, token);
    const scene = { id: 's1', title: '', blocks: [{ index: 0, style: 'normal', content: [{ text: 'La nuit tombait sur le port.' }] }] };
    const edition = { format: 1, title: 'Les marées', subtitle: '', author: 'Ana', language: 'fr', words: 6, builtAt: 1, chapters: [{ id: 'c1', title: '', scenes: [scene] }] };
    await call('PUT', `/projects/${PROJECT}/edition`, edition, token);
    const { url } = await call('POST', `/projects/${PROJECT}/read-links`, { allow_comments: false }, token);
    expect(url).toMatch(new RegExp(`^${server.url}/app/read/[\\w-]+$`));

    const reader = await s.chromium.newContext({ locale: 'fr-FR' });
    const page = await reader.newPage();
    await page.goto(url);
    await page.getByRole('heading', { level: 1, name: 'Les marées' }).waitFor();
    await page.getByText('La nuit tombait sur le port.').waitFor();
    await reader.close();
  } finally {
    await server.close();
  }
}, 180_000);
