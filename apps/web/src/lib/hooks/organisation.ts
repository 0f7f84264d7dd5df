// What screens read of the organisation service. Every answer belongs to the
// key it was asked for: after a change of project, document or file, the old
// answer is never shown, and late answers are dropped.
import { fail, type SearchHit, type SearchKind, type WritingStats } from '@ombrail/core';
import { useCallback, useEffect, useMemo, useState } from 'react';
import { reportBackgroundError } from '../local';
import type { OpenComments, OrganisationRuntime, ProjectModels, UploadFile, UploadKind } from '../organisation';
import type { GlobalSearchHandle, GlobalSearchHit, ProjectSearchHandle } from '../search';
import { useWorkspace } from '../workspace';
import { useLoaded, useProject } from './workspace';

function useOrganisation(): OrganisationRuntime | undefined {
  return useWorkspace().organisation ?? undefined;
}

interface Versioned<T> {
  owner: T;
  version: number;
}

/** Counts the changes a model reports, for as long as it is shown. */
function useVersion<T extends { observe(listener: () => void): () => void }>(model: T | null | undefined): number {
  const [counted, setCounted] = useState<Versioned<T> | null>(null);
  useEffect(() => {
    if (!model) return undefined;
    return model.observe(() => setCounted((state) => ({ owner: model, version: state?.owner === model ? state.version + 1 : 1 })));
  }, [model]);
  return counted && counted.owner === model ? counted.version : 0;
}

function useModel<K extends keyof ProjectModels>(projectId: string, key: K): { model: ProjectModels[K] | null | undefined; version: number } {
  const service = useOrganisation();
  const { structure } = useProject(projectId);
  const [failure, setFailure] = useState<{ error: unknown } | null>(null);
  const model = !service || structure === undefined ? undefined : structure === null ? null : service.models(structure.doc)[key];
  const version = useVersion(model);
  useEffect(() => {
    if (!service || !structure) return;
    try {
      service.ensureTemplates(structure.doc, structure.meta().language, projectId);
    } catch (error) {
      setFailure({ error });
    }
  }, [service, structure, projectId]);
  if (failure) throw failure.error;
  return { model, version };
}

export function useWorld(projectId: string) {
  const { model, version } = useModel(projectId, 'world');
  return { world: model, version };
}

export function useResearch(projectId: string) {
  const { model, version } = useModel(projectId, 'research');
  return { research: model, version };
}

export function useCollections(projectId: string) {
  const { model, version } = useModel(projectId, 'collections');
  return { collections: model, version };
}

interface HeldComments {
  service: OrganisationRuntime;
  projectId: string;
  docId: string;
  open: OpenComments;
}

export function useComments(projectId: string, docId: string | null | undefined) {
  const service = useOrganisation();
  const [held, setHeld] = useState<HeldComments | null>(null);
  const [failure, setFailure] = useState<{ error: unknown } | null>(null);

  useEffect(() => {
    if (!service || !docId) return undefined;
    let alive = true;
    let open: OpenComments | null = null;
    service.openComments(projectId, docId).then(
      (opened) => {
        if (!alive) {
          opened.release().catch(reportBackgroundError);
          return;
        }
        open = opened;
        setHeld({ service, projectId, docId, open: opened });
      },
      (error: unknown) => {
        if (alive) setFailure({ error });
      },
    );
    return () => {
      alive = false;
      open?.release().catch(reportBackgroundError);
    };
  }, [service, projectId, docId]);

  const current = held && held.service === service && held.projectId === projectId && held.docId === docId ? held.open.comments : undefined;
  const version = useVersion(current);
  if (failure) throw failure.error;
  return { comments: current, version };
}

/** Subscribes to a search handle for as long as the screen shows it. */
function useHandle<H extends { ready(): boolean; version(): number; subscribe(listener: () => void): () => void; release(): void }>(
  acquire: (() => H) | null,
  key: unknown,
): { handle: H | null; ready: boolean; version: number } {
  const [state, setState] = useState<{ key: unknown; handle: H; ready: boolean; version: number } | null>(null);
  useEffect(() => {
    if (!acquire) return undefined;
    const handle = acquire();
    const refresh = () => setState({ key, handle, ready: handle.ready(), version: handle.version() });
    refresh();
    const stop = handle.subscribe(refresh);
    return () => {
      stop();
      handle.release();
    };
    // The key says when a new handle is needed.
  }, [key]);
  if (!acquire || !state || state.key !== key) return { handle: null, ready: false, version: 0 };
  return state;
}

/** One object per service and text, kept while both stay: the handle's effect compares keys by identity. */
function useKey(service: object | undefined, text: string): object | null {
  return useMemo(() => (service ? { text } : null), [service, text]);
}

export function useProjectSearch(projectId: string) {
  const service = useOrganisation();
  const key = useKey(service, `project ${projectId}`);
  const { handle, ready, version } = useHandle<ProjectSearchHandle>(service ? () => service.projectSearch(projectId) : null, key);
  const search = useCallback(
    (query: string, options?: { kinds?: SearchKind[]; limit?: number }): SearchHit[] => (handle ? handle.search(query, options) : []),
    // A new version is a new function, so screens search again.
    [handle, version],
  );
  const count = useCallback(
    (query: string): Map<SearchKind, number> => (handle ? handle.count(query) : new Map()),
    [handle, version],
  );
  return { ready, search, count };
}

export function useGlobalSearch() {
  const service = useOrganisation();
  const key = useKey(service, 'global');
  const { handle, version } = useHandle<GlobalSearchHandle>(service ? () => service.globalSearch() : null, key);
  const search = useCallback(
    (query: string, limit?: number): GlobalSearchHit[] => (handle ? handle.search(query, limit) : []),
    [handle, version],
  );
  return { search };
}

/** What a writing day's numbers change with: the words written, the projects counted, the goals. */
const STATS_TOPICS = ['writing', 'projects', 'preferences'] as const;

export function useWritingStats(projectId?: string): WritingStats | undefined {
  return useLoaded(STATS_TOPICS, (workspace) => workspace.organisation?.writingStats(projectId), { key: projectId })[0];
}

export type AssetStatus = 'loading' | 'ready' | 'missing' | 'error';

export interface AssetView {
  url: string | null;
  status: AssetStatus;
  mime: string | null;
}

const MISSING: AssetView = { url: null, status: 'missing', mime: null };
const LOADING: AssetView = { url: null, status: 'loading', mime: null };

export function useAsset(assetId: string | null | undefined, projectId?: string): AssetView {
  const service = useOrganisation();
  const [shown, setShown] = useState<{ service: OrganisationRuntime; assetId: string; projectId?: string; view: AssetView } | null>(null);

  useEffect(() => {
    if (!service || !assetId) return undefined;
    let alive = true;
    let url: string | null = null;
    const show = (view: AssetView) => setShown({ service, assetId, projectId, view });
    service.loadAsset(assetId, projectId).then(
      (loaded) => {
        if (!alive) return;
        if (!loaded) return show(MISSING);
        url = URL.createObjectURL(loaded.blob);
        show({ url, status: 'ready', mime: loaded.mime });
      },
      (error: unknown) => {
        if (!alive) return;
        reportBackgroundError(error);
        show({ url: null, status: 'error', mime: null });
      },
    );
    return () => {
      alive = false;
      if (url) URL.revokeObjectURL(url);
    };
  }, [service, assetId, projectId]);

  if (!service || !assetId) return MISSING;
  if (!shown || shown.service !== service || shown.assetId !== assetId || shown.projectId !== projectId) return LOADING;
  return shown.view;
}

export interface AssetsController {
  upload(projectId: string, file: UploadFile, kind: UploadKind): Promise<string>;
  captureWeb(projectId: string, url: string): Promise<string>;
}

export function useAssets(): AssetsController {
  const service = useOrganisation();
  return useMemo(
    () => ({
      upload: async (projectId, file, kind) => (service ? service.upload(projectId, file, kind) : fail('organisation_unavailable')),
      captureWeb: async (projectId, url) => (service ? service.captureWeb(projectId, url) : fail('organisation_unavailable')),
    }),
    [service],
  );
}
