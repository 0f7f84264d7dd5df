import { ApiError, type AssetsApi, type WireWebCapture } from '@ombrail/api-client';
import { ProjectResearch } from '@ombrail/core';
import { MemoryStorage } from '@ombrail/storage';
import { describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { AssetsService, type UploadFile } from './assets';
import { CaptureOfflineError, webCsl } from './capture';
import { MAX_ASSET_BYTES, REJECTED_ASSETS_KEY } from './constants';

type Api = Pick<AssetsApi, 'uploadAsset' | 'downloadAsset' | 'captureWeb'>;

const failure = (status: number, code = 'x') => new ApiError({ status, code });

function file(bytes: number | Uint8Array, type = 'application/pdf', name = 'notes.pdf'): UploadFile & { reads: number } {
  const data = typeof bytes === 'number' ? new Uint8Array(bytes) : bytes;
  return {
    name,
    type,
    size: data.byteLength,
    reads: 0,
    async arrayBuffer() {
      this.reads += 1;
      return data.slice().buffer;
    },
  };
}

/** A server whose answer to each upload is decided by the file's name. */
function setup(options: { online?: boolean; api?: Partial<Api> | null; refuse?: Record<string, number> } = {}) {
  const storage = new MemoryStorage();
  const errors: unknown[] = [];
  const sent: string[] = [];
  const calls: string[] = [];
  let online = options.online ?? true;
  const structure = new Y.Doc();
  const api: Api = {
    async uploadAsset(_projectId, input) {
      calls.push(`upload ${input.name}`);
      const status = options.refuse?.[input.name];
      if (status !== undefined) throw failure(status);
      sent.push(input.name);
      return { id: input.id, name: input.name, mime: input.file.type, size: input.file.size };
    },
    async downloadAsset(id) {
      calls.push(`download ${id}`);
      throw failure(404);
    },
    async captureWeb(_projectId, input) {
      calls.push(`capture ${input.url}`);
      throw failure(500);
    },
    ...options.api,
  };
  const service = new AssetsService({
    storage,
    api: options.api === null ? null : api,
    now: () => Date.UTC(2024, 4, 7, 10),
    onError: (error) => errors.push(error),
    online: () => online,
    async addWebSource(_projectId, source) {
      return new ProjectResearch(structure).addSource(source);
    },
  });
  return { storage, service, errors, sent, calls, structure, goOnline: () => (online = true) };
}

describe('uploading a file', () => {
  it('refuses one byte over the limit before reading it, and keeps nothing', async () => {
    const { service, storage, calls } = setup();
    const big: UploadFile = {
      name: 'big.pdf',
      type: 'application/pdf',
      size: MAX_ASSET_BYTES + 1,
      arrayBuffer: () => Promise.reject(new Error('read')),
    };
    await expect(service.upload('p', big, 'pdf')).rejects.toMatchObject({ status: 413, code: 'payload_too_large' });
    expect(await storage.listAssets()).toEqual([]);
    expect(calls).toEqual([]);
  });

  it('accepts exactly the limit', async () => {
    const { service, storage, sent } = setup();
    const id = await service.upload('p', file(MAX_ASSET_BYTES), 'pdf');
    await service.settled();
    expect(sent).toEqual(['notes.pdf']);
    expect(await storage.getAsset(id)).toMatchObject({ size: MAX_ASSET_BYTES, uploaded: true });
  });

  it('answers once the file is stored, while the server has not answered; the file is pending until the send is through', async () => {
    let answer = () => {};
    const answered = new Promise<void>((resolve) => (answer = resolve));
    const { service, storage } = setup({
      api: {
        async uploadAsset(_p, input) {
          await answered;
          return { id: input.id, name: input.name, mime: input.file.type, size: input.file.size };
        },
      },
    });
    const id = await service.upload('p', file(new Uint8Array([1, 2, 3])), 'pdf');
    expect(await storage.getAsset(id)).toMatchObject({ uploaded: false, size: 3 });
    expect((await service.load(id))?.mime).toBe('application/pdf');
    answer();
    await service.settled();
    expect(await storage.getAsset(id)).toMatchObject({ uploaded: true });
  });

  it.each([
    // status, reported, put aside for good
    [422, true, true],
    [409, true, true],
    [413, true, true],
    [404, false, false],
    [0, false, false],
    [500, true, false],
  ])('answered %i in the background: the file stays, reported %s, put aside %s', async (status, reported, aside) => {
    const { service, storage, errors } = setup({ refuse: { 'notes.pdf': status } });
    const id = await service.upload('p', file(new Uint8Array([1, 2, 3])), 'pdf');
    await service.settled();
    expect(await storage.listAssets()).toMatchObject([{ id, uploaded: false, projectId: 'p', kind: 'pdf', mime: 'application/pdf' }]);
    expect(errors.length).toBe(reported ? 1 : 0);
    expect(await storage.getSetting(REJECTED_ASSETS_KEY)).toEqual(aside ? [id] : undefined);
  });

  it('offline: answers at once, and the next flush sends the pending file', async () => {
    const { service, storage, sent, calls, goOnline } = setup({ online: false });
    const id = await service.upload('p', file(new Uint8Array([7]), ''), 'other');
    expect(calls).toEqual([]);
    expect(await storage.getAsset(id)).toMatchObject({ uploaded: false, mime: 'application/octet-stream' });
    await service.flushQueue();
    expect(calls).toEqual([]);
    goOnline();
    await service.flushQueue();
    expect(sent).toEqual(['notes.pdf']);
    expect(await storage.getAsset(id)).toMatchObject({ uploaded: true });
  });
});

describe('the upload queue', () => {
  async function pending(service: AssetsService, goOnline: () => void, names: string[]) {
    const ids: string[] = [];
    for (const name of names) ids.push(await service.upload('p', file(new Uint8Array([1]), 'image/png', name), 'image'));
    goOnline();
    return ids;
  }

  it('puts a file refused for good aside, reports it once, and keeps it readable', async () => {
    const { service, storage, errors, calls, goOnline } = setup({ online: false, refuse: { 'b.png': 413 } });
    const [, b] = await pending(service, goOnline, ['a.png', 'b.png', 'c.png']);
    await service.flushQueue();
    await service.flushQueue();
    expect(calls).toEqual(['upload a.png', 'upload b.png', 'upload c.png']);
    expect(errors).toHaveLength(1);
    expect(await storage.getSetting(REJECTED_ASSETS_KEY)).toEqual([b]);
    expect((await service.load(b!))?.mime).toBe('image/png');
  });

  it('stops at a network failure and leaves the rest for the next flush', async () => {
    const { service, errors, calls, goOnline } = setup({ online: false, refuse: { 'b.png': 0 } });
    await pending(service, goOnline, ['a.png', 'b.png', 'c.png']);
    await service.flushQueue();
    expect(calls).toEqual(['upload a.png', 'upload b.png']);
    expect(errors).toEqual([]);
  });

  it('reads the queue after a cycle only while a file may be waiting: at the first flush, after a new file, while one waits for its project', async () => {
    const { service, storage, calls, goOnline } = setup({ online: false, refuse: { 'later.png': 404 } });
    await pending(service, goOnline, ['a.png']);
    const listed = vi.spyOn(storage, 'listAssets');
    const settings = vi.spyOn(storage, 'getSetting');
    await service.flushQueue();
    await service.flushQueue();
    await service.flushQueue();
    expect(calls).toEqual(['upload a.png']);
    expect([listed.mock.calls.length, settings.mock.calls.length]).toEqual([1, 1]);
    // The server does not know its project yet: tried again at each flush.
    await service.upload('p', file(new Uint8Array([1]), 'image/png', 'later.png'), 'image');
    await service.settled();
    await service.flushQueue();
    await service.flushQueue();
    expect(calls).toEqual(['upload a.png', 'upload later.png', 'upload later.png', 'upload later.png']);
  });

  it('never sends two files at the same time', async () => {
    let open = 0;
    let most = 0;
    const { service, goOnline } = setup({
      online: false,
      api: {
        async uploadAsset(_p, input) {
          open += 1;
          most = Math.max(most, open);
          await new Promise((resolve) => setTimeout(resolve, 1));
          open -= 1;
          return { id: input.id, name: input.name, mime: '', size: 1 };
        },
      },
    });
    await pending(service, goOnline, ['a.png', 'b.png']);
    await Promise.all([service.flushQueue(), service.upload('p', file(new Uint8Array([2])), 'pdf'), service.flushQueue()]);
    await service.settled();
    expect(most).toBe(1);
  });

  it('sends a new file once when a flush queued before its own send takes it first', async () => {
    const ids = new Set<string>();
    let release = () => {};
    const gate = new Promise<void>((resolve) => (release = resolve));
    const { service, storage, goOnline } = setup({
      online: false,
      api: {
        async uploadAsset(_p, input) {
          if (input.name === 'a.png') await gate;
          // The server keeps ids: a second send of one is refused for good.
          if (ids.has(input.id)) throw failure(409, 'id_conflict');
          ids.add(input.id);
          return { id: input.id, name: input.name, mime: '', size: 1 };
        },
      },
    });
    await pending(service, goOnline, ['a.png']);
    const first = service.flushQueue();
    const second = service.flushQueue();
    const upload = service.upload('p', file(new Uint8Array([2])), 'pdf');
    release();
    await Promise.all([first, second]);
    const id = await upload;
    await service.settled();
    expect(await storage.getAsset(id)).toMatchObject({ uploaded: true });
    expect(ids.size).toBe(2);
  });
});

const page: WireWebCapture = {
  asset: { id: 'arch1', name: 'page.mhtml', mime: 'multipart/related', size: 1234 },
  title: '',
  final_url: 'https://example.org/final',
  site_name: 'Example',
  author: 'A. Writer',
  published_at: '2024-05',
  excerpt: 'The first lines.',
};

describe('web capture', () => {
  it('offline: fails and stores nothing', async () => {
    for (const options of [{ online: false }, { api: null }]) {
      const { service, storage, structure, calls } = setup(options);
      const error = await service.captureWeb('p', 'https://example.org').catch((e: unknown) => e);
      expect(error).toBeInstanceOf(CaptureOfflineError);
      expect(error).toMatchObject({ message: 'capture_offline', name: 'CaptureOfflineError' });
      expect(calls).toEqual([]);
      expect(await storage.listAssets()).toEqual([]);
      expect(new ProjectResearch(structure).sources()).toEqual([]);
    }
  });

  it('keeps the archive as a card without bytes and makes a source titled by the final address', async () => {
    const asked: unknown[] = [];
    const { service, storage, structure } = setup({
      api: {
        async captureWeb(_p, input) {
          asked.push(input);
          return page;
        },
      },
    });
    const id = await service.captureWeb('p', 'https://example.org/start');
    expect(asked).toEqual([{ url: 'https://example.org/start', asset_id: expect.any(String) }]);
    expect(await storage.getAsset('arch1')).toMatchObject({ kind: 'web-archive', data: null, uploaded: true, projectId: 'p', size: 1234 });
    expect(new ProjectResearch(structure).source(id)).toMatchObject({
      kind: 'web',
      title: 'https://example.org/final',
      url: 'https://example.org/final',
      archiveAssetId: 'arch1',
      notes: 'The first lines.',
      csl: { issued: { 'date-parts': [[2024, 5]] }, accessed: { 'date-parts': [[2024, 5, 7]] } },
    });
  });

  it('refuses an address that is not a web page without asking the server', async () => {
    for (const url of ['javascript:alert(1)', 'file:///etc/passwd', 'data:text/html,x', 'not an address']) {
      const { service, calls } = setup();
      await expect(service.captureWeb('p', url)).rejects.toMatchObject({ status: 422, code: 'url_not_allowed' });
      expect(calls).toEqual([]);
    }
  });

  it('keeps the address asked when the final one is not a web address', async () => {
    const { service, structure } = setup({ api: { captureWeb: async () => ({ ...page, title: 'Page', final_url: 'javascript:alert(1)' }) } });
    const id = await service.captureWeb('p', 'https://example.org/start');
    expect(new ProjectResearch(structure).source(id)).toMatchObject({ title: 'Page', url: 'https://example.org/start' });
  });

  it.each([
    ['2024', [[2024]]],
    ['2024-05', [[2024, 5]]],
    ['2024-05-07', [[2024, 5, 7]]],
    ['2024-05-07T10:00:00Z', [[2024, 5, 7]]],
    ['May 2024', undefined],
    [null, undefined],
  ])('webCsl reads the publication date %j', (published, parts) => {
    const item = webCsl({ ...page, published_at: published }, '2026-01-02');
    expect(item.issued).toEqual(parts && { 'date-parts': parts });
    expect(item.accessed).toEqual({ 'date-parts': [[2026, 1, 2]] });
  });

  it('webCsl leaves out an empty site and author', () => {
    expect(webCsl({ ...page, title: 'T', site_name: '', author: null, published_at: null }, '2026-01-02')).toEqual({
      type: 'webpage',
      title: 'T',
      URL: 'https://example.org/final',
      accessed: { 'date-parts': [[2026, 1, 2]] },
    });
  });
});

describe('reading a file', () => {
  const downloading = (contentType: string) => ({
    async downloadAsset() {
      return { bytes: new Uint8Array([5, 6]), contentType };
    },
  });

  it('downloads a file it has no card for, and keeps it only when it knows the project', async () => {
    const { service, storage } = setup({ api: downloading('application/pdf') });
    expect((await service.load('a1'))?.mime).toBe('application/pdf');
    expect(await storage.listAssets()).toEqual([]);
    await service.load('a1', 'p');
    expect(await storage.getAsset('a1')).toMatchObject({ projectId: 'p', kind: 'other', name: 'a1', uploaded: true, size: 2 });
  });

  it('answers local bytes without the server, and null when the file is nowhere', async () => {
    const local = setup({ api: null });
    const id = await local.service.upload('p', file(new Uint8Array([1])), 'pdf');
    expect(await local.service.load(id)).not.toBeNull();
    expect(await local.service.load('elsewhere', 'p')).toBeNull();
    for (const status of [0, 404]) {
      const { service } = setup({ api: { downloadAsset: () => Promise.reject(failure(status)) } });
      expect(await service.load('a1', 'p')).toBeNull();
    }
    const broken = setup({ api: { downloadAsset: () => Promise.reject(failure(500)) } });
    await expect(broken.service.load('a1', 'p')).rejects.toMatchObject({ status: 500 });
  });

  it.each([
    ['application/pdf', 'application/pdf'],
    ['image/png', 'image/png'],
    ['image/jpeg', 'image/jpeg'],
    ['image/gif', 'image/gif'],
    ['image/webp', 'image/webp'],
    ['image/avif', 'image/avif'],
    ['image/svg+xml', 'application/octet-stream'],
    ['text/html', 'application/octet-stream'],
    ['text/html; charset=utf-8', 'application/octet-stream'],
    ['application/xhtml+xml', 'application/octet-stream'],
  ])('a file declared %s is handed over as %s', async (declared, shown) => {
    const { service } = setup({ api: downloading(declared) });
    const loaded = await service.load('a1', 'p');
    expect(loaded?.blob.type).toBe(shown);
    expect(loaded?.mime).toBe(declared);
  });
});
