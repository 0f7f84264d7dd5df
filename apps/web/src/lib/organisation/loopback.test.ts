// @vitest-environment node
// Project files, captures and statistics against the loopback account server.
import { createApiClient, type ApiClient } from '@ombrail/api-client';
import { newId, ProjectResearch } from '@ombrail/core';
import { MemoryStorage } from '@ombrail/storage';
import { AccountServer } from '@ombrail/account-server';
import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { AssetsService, type UploadFile } from './assets';
import { REJECTED_ASSETS_KEY, STATS_PUSH_INTERVAL_MS } from './constants';
import { WritingStatsSync } from './stats';

const closing: AccountServer[] = [];
afterEach(async () => {
  for (const server of closing.splice(0)) await server.close();
});

async function signIn(server: AccountServer, deviceName: string): Promise<ApiClient> {
  let token: string | null = null;
  const api = createApiClient({ baseUrl: server.url, auth: { kind: 'token', getToken: () => token } });
  const device = { name: deviceName, platform: 'linux' as const, app_version: 'test' };
  const input = { email: 'autrice@example.org', password: 'correct horse battery' };
  const answer = await api.register({ ...input, name: 'Autrice', locale: 'fr', marketing_opt_in: false, device }).catch(() => api.login({ ...input, remember: false, device }));
  token = (answer as { token?: string }).token ?? null;
  return api;
}

async function setup() {
  const server = await AccountServer.start();
  closing.push(server);
  const api = await signIn(server, 'Poste');
  const projectId = newId();
  await api.putProject(projectId, { title: 'Nuit' } as Parameters<ApiClient['putProject']>[1]);
  const storage = new MemoryStorage();
  const errors: unknown[] = [];
  const structure = new Y.Doc();
  const assets = new AssetsService({
    storage,
    api,
    now: Date.now,
    onError: (error) => errors.push(error),
    online: () => true,
    addWebSource: async (_projectId, source) => new ProjectResearch(structure).addSource(source),
  });
  return { server, api, projectId, storage, assets, errors, structure };
}

const file = (bytes: Uint8Array, type: string, name: string): UploadFile => ({
  name,
  type,
  size: bytes.byteLength,
  arrayBuffer: async () => bytes.slice().buffer,
});

describe('project files on the server', () => {
  it('sends a file, and reads it back with its type on another device', async () => {
    const { server, projectId, assets, storage } = await setup();
    const pdf = new TextEncoder().encode('%PDF-1.7 tiny');
    const id = await assets.upload(projectId, file(pdf, 'application/pdf', 'tiny.pdf'), 'pdf');
    // Answered once the file is stored here: the send follows in the background.
    expect(server.organisation.asset(id)).toBeUndefined();
    expect(await storage.getAsset(id)).toMatchObject({ uploaded: false });
    await assets.settled();
    expect(await storage.getAsset(id)).toMatchObject({ uploaded: true });
    expect(server.organisation.asset(id)).toMatchObject({ projectId, kind: 'pdf', name: 'tiny.pdf', mime: 'application/pdf' });

    const other = new AssetsService({
      storage: new MemoryStorage(),
      api: await signIn(server, 'Portable'),
      now: Date.now,
      onError: (error) => {
        throw error;
      },
      online: () => true,
      addWebSource: () => Promise.reject(new Error('unused')),
    });
    const loaded = await other.load(id, projectId);
    expect(loaded?.mime).toBe('application/pdf');
    expect(new Uint8Array(await loaded!.blob.arrayBuffer())).toEqual(pdf);
    expect(await other.load(newId(), projectId)).toBeNull();
  });

  it.each([
    ['image/svg+xml', 'image'],
    ['text/html', 'pdf'],
  ] as const)('a %s file sent as %s, refused for good, is put aside and reported once, still readable here', async (type, kind) => {
    const { assets, storage, projectId, errors } = await setup();
    const bytes = new TextEncoder().encode('<svg/>');
    const id = await assets.upload(projectId, file(bytes, type, 'x'), kind);
    await assets.settled();
    expect(errors).toMatchObject([{ status: 422, code: 'unsupported_type' }]);
    expect(await storage.getSetting(REJECTED_ASSETS_KEY)).toEqual([id]);
    await assets.flushQueue();
    expect(errors).toHaveLength(1);
    expect(new Uint8Array(await (await assets.load(id))!.blob.arrayBuffer())).toEqual(bytes);
  });

  it('keeps a file pending while the server does not know its project, then sends it', async () => {
    const { api, assets, storage, errors } = await setup();
    const later = newId();
    const id = await assets.upload(later, file(new Uint8Array([1, 2]), 'image/png', 'a.png'), 'image');
    expect(await storage.getAsset(id)).toMatchObject({ uploaded: false });
    await api.putProject(later, { title: 'Plus tard' } as Parameters<ApiClient['putProject']>[1]);
    await assets.flushQueue();
    expect(await storage.getAsset(id)).toMatchObject({ uploaded: true });
    expect(errors).toEqual([]);
  });
});

describe('web capture on the server', () => {
  it('captures a page from the table and keeps its archive readable as opaque bytes', async () => {
    const { server, projectId, assets, structure, storage } = await setup();
    server.organisation.setPages({
      'https://example.org/a': { title: '', finalUrl: 'https://example.org/b', siteName: 'Ex', publishedAt: '2024-05-07', html: '<script>1</script>' },
    });
    const sourceId = await assets.captureWeb(projectId, 'https://example.org/a');
    const source = new ProjectResearch(structure).source(sourceId)!;
    expect(source).toMatchObject({ title: 'https://example.org/b', url: 'https://example.org/b' });
    expect(await storage.getAsset(source.archiveAssetId!)).toMatchObject({ kind: 'web-archive', data: null, uploaded: true });
    const archive = await assets.load(source.archiveAssetId!, projectId);
    expect(archive).toMatchObject({ mime: 'text/html' });
    expect(archive!.blob.type).toBe('application/octet-stream');
  });

  it.each([
    ['a loopback address', 'http://127.0.0.1:9/x', 'url_not_allowed'],
    ['a local name', 'http://localhost/x', 'url_not_allowed'],
    ['a page the table lacks', 'https://example.org/none', 'capture_failed'],
  ])('refuses %s', async (_case, url, code) => {
    const { projectId, assets, storage } = await setup();
    await expect(assets.captureWeb(projectId, url)).rejects.toMatchObject({ status: 422, code });
    expect(await storage.listAssets()).toEqual([]);
  });

  it('fails every capture under the knob', async () => {
    const { server, projectId, assets } = await setup();
    server.organisation.setPages({ 'https://example.org/a': { title: 'A' } });
    server.organisation.failCaptures();
    await expect(assets.captureWeb(projectId, 'https://example.org/a')).rejects.toMatchObject({ code: 'capture_failed' });
  });
});

describe('writing statistics on the server', () => {
  it('two devices each show the sum, never their own part twice', async () => {
    const server = await AccountServer.start();
    closing.push(server);
    let time = Date.UTC(2026, 5, 15, 12);
    const device = async (name: string) => {
      const storage = new MemoryStorage();
      const sync = new WritingStatsSync({
        storage,
        api: await signIn(server, name),
        now: () => time,
        onError: (error) => {
          throw error;
        },
        changed: () => undefined,
      });
      return { storage, sync };
    };
    const a = await device('Poste');
    const b = await device('Portable');
    await a.storage.addWritingDay({ day: '2026-06-14', projectId: 'p', words: 100, seconds: 60 });
    await a.storage.addWritingDay({ day: '2026-06-14', projectId: '', words: 7, seconds: 9 });
    await b.storage.addWritingDay({ day: '2026-06-14', projectId: 'p', words: 40, seconds: 30 });
    await a.sync.afterSync();
    await b.sync.afterSync();
    time += STATS_PUSH_INTERVAL_MS;
    await a.storage.addWritingDay({ day: '2026-06-14', projectId: 'p', words: 10, seconds: 0 });
    await a.sync.afterSync();
    await b.sync.afterSync();
    const expected = [
      { day: '2026-06-14', projectId: 'p', words: 150, seconds: 90 },
      { day: '2026-06-14', projectId: '', words: 7, seconds: 9 },
    ];
    const sorted = (days: { projectId: string }[]) => [...days].sort((x, y) => y.projectId.localeCompare(x.projectId));
    expect(sorted(await a.sync.days('2026-06-01', '2026-06-15'))).toEqual(expected);
    expect(sorted(await b.sync.days('2026-06-01', '2026-06-15'))).toEqual(expected);
  });
});
