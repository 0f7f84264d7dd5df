// Project files: kept on the device first, sent to the server one at a time.
import { ApiError, type AssetsApi } from '@ombrail/api-client';
import { dayAt, isNetworkError, newId, statusOf, type NewSource } from '@ombrail/core';
import type { AssetKind, AssetRecord, StorageAdapter } from '@ombrail/storage';
import { CaptureOfflineError, captureTitle, isWebAddress, webCsl } from './capture';
import { displayMime, FALLBACK_MIME, MAX_ASSET_BYTES, REJECTED_ASSETS_KEY, REJECTED_STATUSES } from './constants';

export type UploadKind = 'pdf' | 'image' | 'portrait' | 'other';

/** What an upload reads of a file: its bytes are read only once it is known to fit. */
export interface UploadFile {
  name: string;
  type: string;
  size: number;
  arrayBuffer(): Promise<ArrayBuffer>;
}

export interface LoadedAsset {
  /** The bytes, typed only as a type the page may show without running it. */
  blob: Blob;
  /** The declared media type. */
  mime: string;
}

export interface AssetsDeps {
  storage: Pick<StorageAdapter, 'putAsset' | 'getAsset' | 'listAssets' | 'markAssetUploaded' | 'getSetting' | 'setSetting'>;
  api: Pick<AssetsApi, 'uploadAsset' | 'downloadAsset' | 'captureWeb'> | null;
  now: () => number;
  onError: (error: unknown) => void;
  online: () => boolean;
  addWebSource(projectId: string, source: NewSource): Promise<string>;
}

const refusedForGood = (error: unknown) => REJECTED_STATUSES.includes(statusOf(error) ?? -1);
const notKnownYet = (error: unknown) => statusOf(error) === 404;

export class AssetsService {
  /** Every send goes through this chain, so two never overlap. */
  private chain: Promise<unknown> = Promise.resolve();
  /** Counts the files stored to be sent: a flush that began before one has not seen it. */
  private queued = 0;
  /**
   * `queued` as it stood when a flush last left nothing to send. A flush runs
   * after every sync cycle: while nothing new was stored it reads nothing.
   * Unknown until the first flush, which reads what an earlier run left.
   */
  private drainedAt = -1;

  constructor(private readonly deps: AssetsDeps) {}

  private get reachable(): boolean {
    return this.deps.api !== null && this.deps.online();
  }

  async upload(projectId: string, file: UploadFile, kind: UploadKind): Promise<string> {
    if (file.size > MAX_ASSET_BYTES) throw new ApiError({ status: 413, code: 'payload_too_large' });
    const data = new Uint8Array(await file.arrayBuffer());
    const now = this.deps.now();
    const card: AssetRecord = {
      id: newId(now),
      projectId,
      kind,
      name: file.name,
      mime: file.type || FALLBACK_MIME,
      size: data.byteLength,
      data,
      uploaded: false,
      createdAt: now,
    };
    this.queued += 1;
    await this.deps.storage.putAsset(card);
    // Stored, the file is the writer's: its send waits its turn in the
    // background (a slow or absent server holds no one), and until it is
    // through the file stays pending, as one chosen offline.
    if (this.reachable) {
      void this.inChain(async () => {
        try {
          await this.sendPending(card.id);
        } catch (error) {
          await this.sendFailed(card.id, error);
        }
      }).catch((error: unknown) => this.deps.onError(error));
    }
    return card.id;
  }

  /** Sends the files still pending, oldest first; a network failure leaves the rest for later. */
  flushQueue(): Promise<void> {
    if (!this.reachable || this.drainedAt === this.queued) return Promise.resolve();
    return this.inChain(async () => {
      const seen = this.queued;
      if (this.drainedAt === seen) return;
      const rejected = new Set(await this.rejectedIds());
      const pending = (await this.deps.storage.listAssets({ pendingUpload: true })).filter((card) => !rejected.has(card.id));
      let left = false;
      for (const listed of pending) {
        try {
          await this.sendPending(listed.id);
        } catch (error) {
          if (isNetworkError(error)) return;
          await this.sendFailed(listed.id, error);
          // Put aside for good, or still to send (a project the server does not know yet).
          if (!refusedForGood(error)) left = true;
        }
      }
      if (!left) this.drainedAt = seen;
    });
  }

  async settled(): Promise<void> {
    let seen: Promise<unknown> | undefined;
    while (seen !== this.chain) {
      seen = this.chain;
      await seen;
    }
  }

  async captureWeb(projectId: string, url: string): Promise<string> {
    const { api } = this.deps;
    if (!api || !this.deps.online()) throw new CaptureOfflineError();
    // The server refuses these too; an address that is not a web page never leaves the device.
    if (!isWebAddress(url)) throw new ApiError({ status: 422, code: 'url_not_allowed' });
    const now = this.deps.now();
    const answer = await api.captureWeb(projectId, { url, asset_id: newId(now) });
    const finalUrl = isWebAddress(answer.final_url) ? answer.final_url : url;
    const capture = { ...answer, final_url: finalUrl };
    await this.deps.storage.putAsset({
      id: answer.asset.id,
      projectId,
      kind: 'web-archive',
      name: answer.asset.name,
      mime: answer.asset.mime || FALLBACK_MIME,
      size: answer.asset.size,
      data: null,
      uploaded: true,
      createdAt: now,
    });
    return this.deps.addWebSource(projectId, {
      kind: 'web',
      title: captureTitle(capture),
      url: finalUrl,
      archiveAssetId: answer.asset.id,
      csl: webCsl(capture, dayAt(now)),
      notes: answer.excerpt ?? '',
    });
  }

  async load(assetId: string, projectId?: string): Promise<LoadedAsset | null> {
    const { storage, api } = this.deps;
    const card = await storage.getAsset(assetId);
    if (card?.data) return loaded(card.data, card.mime || FALLBACK_MIME);
    if (!api) return null;
    let download;
    try {
      download = await api.downloadAsset(assetId);
    } catch (error) {
      if (isNetworkError(error) || notKnownYet(error)) return null;
      throw error;
    }
    const declared = download.contentType && download.contentType !== FALLBACK_MIME ? download.contentType : undefined;
    const mime = declared ?? (card?.mime || FALLBACK_MIME);
    // A card nobody owns would outlive the deletion of every project.
    const owner = card?.projectId ?? projectId;
    if (owner !== undefined) {
      await storage.putAsset({
        id: assetId,
        projectId: owner,
        kind: (card?.kind ?? 'other') as AssetKind,
        name: card?.name ?? assetId,
        mime,
        size: download.bytes.byteLength,
        data: download.bytes,
        uploaded: true,
        createdAt: card?.createdAt ?? this.deps.now(),
      });
    }
    return loaded(download.bytes, mime);
  }

  private async rejectedIds(): Promise<string[]> {
    const stored = await this.deps.storage.getSetting<unknown>(REJECTED_ASSETS_KEY);
    return Array.isArray(stored) ? stored.filter((id): id is string => typeof id === 'string') : [];
  }

  /**
   * A send that failed: a file refused for good is put aside, no longer
   * offered but still readable here; every failure but a network one or a
   * 404 (the project not on the server yet) is reported, a refusal once.
   */
  private async sendFailed(id: string, error: unknown): Promise<void> {
    if (refusedForGood(error)) {
      const rejected = new Set(await this.rejectedIds());
      rejected.add(id);
      await this.deps.storage.setSetting(REJECTED_ASSETS_KEY, [...rejected]);
    }
    if (!isNetworkError(error) && !notKnownYet(error)) this.deps.onError(error);
  }

  private inChain<T>(task: () => Promise<T>): Promise<T> {
    const run = this.chain.then(task);
    // Only orders the next task: this one’s failure goes to its own caller.
    this.chain = run.catch(() => undefined);
    return run;
  }

  /**
   * Sends a stored file unless it has gone or was sent meanwhile: a flush
   * queued before an upload's own send may have taken the new file already.
   * The id sent twice would be refused for good, and the file dropped.
   */
  private async sendPending(id: string): Promise<void> {
    const { api, storage } = this.deps;
    const card = await storage.getAsset(id);
    if (!card || !card.data || card.uploaded || !api) return;
    const file = new Blob([card.data as Uint8Array<ArrayBuffer>], { type: card.mime || FALLBACK_MIME });
    await api.uploadAsset(card.projectId, { id: card.id, kind: card.kind, file, name: card.name });
    await this.deps.storage.markAssetUploaded(card.id);
  }
}

function loaded(bytes: Uint8Array, mime: string): LoadedAsset {
  return { blob: new Blob([bytes as Uint8Array<ArrayBuffer>], { type: displayMime(mime) }), mime };
}
