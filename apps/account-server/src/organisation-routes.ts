// The account server's project files, web captures and writing statistics.
// Captured pages come from a table the test gives: nothing is ever fetched.
// Files are kept in the store's file folder, their records in its tables.
import { can, type CollabRole } from '@ombrail/core';
import { failure, ok, type RecordedRequest, type ScriptedAnswer, segment } from './http';
import type { Store, Table } from './store';

/** The largest project file: 50 MiB. */
export const ASSET_MAX_BYTES = 50 * 1024 * 1024;

const IMAGE_TYPES = ['image/png', 'image/jpeg', 'image/gif', 'image/webp', 'image/avif'];
/** Media types each kind of file accepts; `other` accepts any, served so that none runs (`servedHeaders`). */
const KIND_TYPES: Record<string, string[] | null> = {
  pdf: ['application/pdf'],
  image: IMAGE_TYPES,
  portrait: IMAGE_TYPES,
  other: null,
};
/** A media type as a form names it: type and subtype alone, nothing a header could carry further. */
const MEDIA_TYPE = /^[a-z0-9][a-z0-9!#$&^_.+-]{0,126}\/[a-z0-9][a-z0-9!#$&^_.+-]{0,126}$/;
/** Types a page may show in place; every other file is only ever downloaded. */
const INLINE_TYPES = new Set([...IMAGE_TYPES, 'application/pdf']);
/**
 * A served file never runs in the server's origin: no sniffing past its
 * type, a policy that sandboxes it and loads nothing, and a download rather
 * than a page for anything but a picture or a PDF.
 */
function servedHeaders(stored: { mime: string; name: string }): Record<string, string> {
  const inline = INLINE_TYPES.has(stored.mime);
  const ascii = stored.name.replace(/[^\x20-\x7e]|["\\]/g, '_');
  return {
    'Content-Type': stored.mime,
    'X-Content-Type-Options': 'nosniff',
    'Content-Security-Policy': "default-src 'none'; img-src 'self'; style-src 'unsafe-inline'; sandbox",
    'Content-Disposition': `${inline ? 'inline' : 'attachment'}; filename="${ascii}"; filename*=UTF-8''${encodeURIComponent(stored.name)}`,
  };
}

/** Whether a kind of file accepts a media type. */
function accepts(kind: string, mime: string): boolean {
  const accepted = Object.hasOwn(KIND_TYPES, kind) ? KIND_TYPES[kind] : undefined;
  if (accepted === undefined || !MEDIA_TYPE.test(mime)) return false;
  return accepted === null || accepted.includes(mime);
}
const DAY = /^\d{4}-\d{2}-\d{2}$/;

export interface OrganisationSession {
  userId: string;
  deviceId: string;
}

/** What the routes need of the account server. */
export interface OrganisationHost {
  route(method: string, path: string, handler: (request: RecordedRequest, session: OrganisationSession) => ScriptedAnswer): void;
  /** The caller's role in the project, null for a stranger or a project the server does not know. */
  roleIn(projectId: string, userId: string): CollabRole | null;
  store: Store;
}

/** A page the capture answers for one address. */
export interface CapturedPage {
  title?: string;
  /** Where the address led; the address itself by default. */
  finalUrl?: string;
  siteName?: string | null;
  author?: string | null;
  publishedAt?: string | null;
  excerpt?: string | null;
  html?: string;
}

interface StoredAsset {
  id: string;
  projectId: string;
  kind: string;
  name: string;
  mime: string;
  size: number;
  /** The file's name in the store's file folder. */
  file: string;
}

/** What one device sent for one day and project. */
interface WritingDay {
  userId: string;
  deviceId: string;
  day: string;
  projectId: string | null;
  words: number;
  seconds: number;
}

const field = (request: RecordedRequest, name: string) => request.parts.find((part) => part.name === name);
const count = (value: unknown) => typeof value === 'number' && Number.isFinite(value) && value >= 0;

/** Loopback, unspecified and private-use hosts: a capture never reaches the server's own network. */
function localHost(hostname: string): boolean {
  const host = hostname.replace(/^\[|\]$/g, '').toLowerCase();
  return (
    host === 'localhost' ||
    host.endsWith('.localhost') ||
    host === '::1' ||
    host === '::' ||
    /^(127|0|10)\./.test(host) ||
    /^169\.254\./.test(host) ||
    /^192\.168\./.test(host) ||
    /^172\.(1[6-9]|2\d|3[01])\./.test(host)
  );
}

function allowedTarget(url: unknown): boolean {
  if (typeof url !== 'string') return false;
  try {
    const parsed = new URL(url);
    return (parsed.protocol === 'http:' || parsed.protocol === 'https:') && !localHost(parsed.hostname);
  } catch {
    return false;
  }
}

export class OrganisationRoutes {
  private readonly assets: Table<StoredAsset>;
  /** What a capture finds: a test's table, not the server's state. */
  private readonly pages = new Map<string, CapturedPage>();
  private readonly days: Table<WritingDay>;
  private captureFailure = false;

  constructor(private readonly host: OrganisationHost) {
    this.assets = host.store.table<StoredAsset>('assets', { key: 'id', columns: { projectId: 'TEXT' } });
    this.days = host.store.table<WritingDay>('writing_days', {
      key: (row) => `${row.userId}|${row.deviceId}|${row.day}|${row.projectId ?? ''}`,
      columns: { userId: 'TEXT', day: 'TEXT' },
    });
    this.mount();
  }

  /** The pages a capture finds, by address. */
  setPages(pages: Record<string, CapturedPage>): void {
    this.pages.clear();
    for (const [url, page] of Object.entries(pages)) this.pages.set(url, page);
  }

  /** Every capture fails as a page that could not be read, until set back. */
  failCaptures(fail = true): void {
    this.captureFailure = fail;
  }

  /** A stored file, as the server keeps it. */
  asset(id: string): { projectId: string; kind: string; name: string; mime: string; data: Buffer } | undefined {
    const stored = this.assets.get(id);
    const data = stored && this.host.store.files.get(stored.file);
    return stored && data && { projectId: stored.projectId, kind: stored.kind, name: stored.name, mime: stored.mime, data };
  }

  /** Keeps the file first, then the record that names it: a record never names a missing file. */
  private keep(asset: Omit<StoredAsset, 'file' | 'size'>, data: Buffer): StoredAsset {
    return this.assets.put({ ...asset, size: data.byteLength, file: this.host.store.files.put(data) });
  }

  private mount(): void {
    const { host } = this;
    host.route('POST', '/projects/:id/assets', (request, session) => {
      const projectId = segment(request, 4);
      if (!can(host.roleIn(projectId, session.userId), 'push.project')) return failure(404, { code: 'not_found' });
      const id = field(request, 'id')?.data.toString('utf8') ?? '';
      const kind = field(request, 'kind')?.data.toString('utf8') ?? '';
      const file = field(request, 'file');
      if (!id || !file) return failure(422, { code: 'validation_failed', fields: { file: ['required'] } });
      if (this.assets.has(id)) return failure(409, { code: 'id_conflict' });
      if (file.data.byteLength > ASSET_MAX_BYTES) return failure(413, { code: 'payload_too_large' });
      const mime = (file.contentType ?? '').split(';')[0]!.trim().toLowerCase() || 'application/octet-stream';
      if (!accepts(kind, mime)) return failure(422, { code: 'unsupported_type' });
      return ok(this.assetJson(this.keep({ id, projectId, kind, name: file.filename ?? id, mime }, file.data)));
    });

    host.route('GET', '/assets/:id', (request, session) => {
      const stored = this.assets.get(segment(request, 4));
      const data = stored && host.roleIn(stored.projectId, session.userId) ? host.store.files.get(stored.file) : undefined;
      if (!stored || !data) return failure(404, { code: 'not_found' });
      return { status: 200, headers: servedHeaders(stored), body: data };
    });

    host.route('POST', '/projects/:id/web-captures', (request, session) => {
      const projectId = segment(request, 4);
      if (!can(host.roleIn(projectId, session.userId), 'push.project')) return failure(404, { code: 'not_found' });
      const { url, asset_id: assetId } = (request.json ?? {}) as Record<string, unknown>;
      if (!allowedTarget(url)) return failure(422, { code: 'url_not_allowed' });
      if (typeof assetId !== 'string' || !assetId) return failure(422, { code: 'validation_failed', fields: { asset_id: ['required'] } });
      if (this.assets.has(assetId)) return failure(409, { code: 'id_conflict' });
      const page = this.pages.get(url as string);
      if (this.captureFailure || !page) return failure(422, { code: 'capture_failed' });
      const html = Buffer.from(page.html ?? `<html><title>${page.title ?? ''}</title></html>`, 'utf8');
      const archive = this.keep({ id: assetId, projectId, kind: 'web-archive', name: 'page.html', mime: 'text/html' }, html);
      return ok({
        asset: this.assetJson(archive),
        title: page.title ?? '',
        final_url: page.finalUrl ?? url,
        site_name: page.siteName ?? null,
        author: page.author ?? null,
        published_at: page.publishedAt ?? null,
        excerpt: page.excerpt ?? null,
      });
    });

    host.route('PUT', '/me/writing-stats', (request, session) => {
      const days = ((request.json ?? {}) as { days?: unknown }).days;
      if (!Array.isArray(days)) return failure(422, { code: 'validation_failed', fields: { days: ['required'] } });
      const rows = days as Record<string, unknown>[];
      // All or nothing: every row is checked before one is kept.
      for (const row of rows) {
        const project = row?.project_id;
        if (typeof row?.day !== 'string' || !DAY.test(row.day) || !count(row.words) || !count(row.seconds) || (project !== null && typeof project !== 'string')) {
          return failure(422, { code: 'validation_failed', fields: { days: ['invalid'] } });
        }
      }
      for (const row of rows) {
        const projectId = (row.project_id as string | null) || null;
        this.days.put({ userId: session.userId, deviceId: session.deviceId, day: row.day as string, projectId, words: row.words as number, seconds: row.seconds as number });
      }
      return { status: 204 };
    });

    host.route('GET', '/me/writing-stats', (request, session) => {
      const from = request.query.find(([name]) => name === 'from')?.[1] ?? '';
      const to = request.query.find(([name]) => name === 'to')?.[1] ?? '';
      const sums = new Map<string, { day: string; project_id: string | null; words: number; seconds: number }>();
      for (const row of this.days.select('userId = ? AND day >= ? AND day <= ?', session.userId, from, to)) {
        const sumKey = `${row.day}|${row.projectId ?? ''}`;
        const sum = sums.get(sumKey) ?? { day: row.day, project_id: row.projectId, words: 0, seconds: 0 };
        sum.words += row.words;
        sum.seconds += row.seconds;
        sums.set(sumKey, sum);
      }
      return ok([...sums.values()]);
    });
  }

  private assetJson(stored: StoredAsset) {
    return { id: stored.id, name: stored.name, mime: stored.mime, size: stored.size };
  }
}
