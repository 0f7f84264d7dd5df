// The server killed outright (SIGKILL) in the middle of a stream of pushes,
// fifty times over: every push it answered is still there when it starts
// again, and the database is sound.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { AccountServer } from '@ombrail/account-server';

const PROJECT = '0000000000000000000000000p';
const DOC = 'doc:000000000000000000000000d1';
const KILLS = 50;
/** Pushes kept in flight at once, so the kill lands while some are being written. */
const IN_FLIGHT = 4;

const here = dirname(fileURLToPath(import.meta.url));
let bundle: string;
let folder: string;

beforeAll(async () => {
  // One plain JavaScript file starts in a fraction of the time a TypeScript runner takes.
  // Inside the repository, so that its imports of installed packages resolve.
  const cache = join(here, '../../../node_modules/.cache');
  mkdirSync(cache, { recursive: true });
  const outDir = mkdtempSync(join(cache, 'ombrail-crash-'));
  await build({
    configFile: false,
    logLevel: 'silent',
    root: join(here, '..'),
    build: { ssr: join(here, 'server-process.ts'), outDir, emptyOutDir: true, minify: false, target: 'node26', rollupOptions: { output: { entryFileNames: 'server.mjs' } } },
    ssr: { noExternal: [/^@ombrail\//] },
  });
  bundle = join(outDir, 'server.mjs');
  folder = mkdtempSync(join(tmpdir(), 'ombrail-crash-'));
}, 120_000);

afterAll(() => {
  rmSync(folder, { recursive: true, force: true });
  rmSync(dirname(bundle), { recursive: true, force: true });
});

/** A server process on the folder, once it answers. */
async function launch(): Promise<{ child: ChildProcess; url: string }> {
  const child = spawn(process.execPath, [bundle, folder], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise<string>((resolve, reject) => {
    let out = '';
    child.stdout!.on('data', (chunk: Buffer) => {
      out += chunk.toString('utf8');
      const found = /listening (\S+)/.exec(out);
      if (found) resolve(found[1]!);
    });
    child.once('exit', (code) => reject(new Error(`the server ended with ${code} before it listened`)));
  });
  return { child, url };
}

async function killed(child: ChildProcess): Promise<void> {
  const exited = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGKILL');
  await exited;
}

function keystroke(text: string): string {
  const doc = new Y.Doc();
  doc.getText('t').insert(0, text);
  return Buffer.from(Y.encodeStateAsUpdate(doc)).toString('base64');
}

describe('a server killed during pushes', () => {
  it(`keeps every answered push through ${KILLS} kills, and its database stays sound`, async () => {
    let { child, url } = await launch();
    const api = (token: string | null, path: string, body: unknown) =>
      fetch(`${url}/api/v1${path}`, {
        method: path.startsWith('/projects/') ? 'PUT' : 'POST',
        headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
        body: JSON.stringify(body),
      });
    const device = { name: 'Bureau', platform: 'linux', app_version: 't' };
    const registered = await api(null, '/auth/register', { name: 'A', email: 'a@example.test', password: 'long enough!!', locale: 'fr', device });
    const token = ((await registered.json()) as { data: { token: string } }).data.token;
    await api(token, `/projects/${PROJECT}`, { title: 'Roman' });

    const answered = new Map<string, number>();
    let sent = 0;
    for (let round = 0; round < KILLS; round += 1) {
      // Kill once this round's answers reach a number that changes from round to round.
      const killAfter = 1 + ((round * 7) % 11);
      let answeredThisRound = 0;
      let stop!: () => void;
      const enough = new Promise<void>((resolve) => (stop = resolve));
      const stream = async () => {
        for (;;) {
          const id = `o${(sent += 1)}`;
          const body = { project_id: PROJECT, docs: [{ name: DOC, updates: [{ id, data: keystroke(id), hlc: id }] }] };
          // A request cut off by the kill, before or during its answer, was never answered.
          const answer = await api(token, '/sync/push', body).catch(() => null);
          const json = answer && ((await answer.json().catch(() => null)) as { data: { docs: { accepted: { seq: number }[] }[] } } | null);
          if (!answer || !json) return;
          expect(answer.status).toBe(200);
          const seq = json.data.docs[0]!.accepted[0]!.seq;
          answered.set(id, seq);
          if ((answeredThisRound += 1) >= killAfter) stop();
        }
      };
      const streams = Array.from({ length: IN_FLIGHT }, stream);
      // A stream that fails (a refused push) or every stream ending before the
      // kill ends the round at once with its cause, rather than waiting forever.
      const ended = Promise.all(streams).then(() => {
        throw new Error(`every push stream ended after ${answeredThisRound} of ${killAfter} answers, before the kill`);
      });
      await Promise.race([enough, ended]);
      await killed(child);
      await Promise.all(streams);

      const after = await AccountServer.start({ folder });
      try {
        expect(after.store.integrityCheck()).toBe('ok');
        const kept = new Map(after.log(PROJECT).map((entry) => [entry.key.split('|')[1]!, entry.seq]));
        const missing = [...answered].filter(([id, seq]) => kept.get(id) !== seq);
        expect(missing).toEqual([]);
      } finally {
        await after.close();
      }
      if (round < KILLS - 1) ({ child, url } = await launch());
    }
    expect(answered.size).toBeGreaterThanOrEqual(KILLS);
  }, 600_000);
});
