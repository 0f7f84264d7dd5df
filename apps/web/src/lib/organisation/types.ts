// The organisation service as the workspace builds it and the screens reach it.
import type { AssetsApi } from '@ombrail/api-client';
import type { CollabRole, CommentsDoc, ProjectCollections, ProjectResearch, ProjectWorld, WritingStats } from '@ombrail/core';
import type { ProjectRecord, StorageAdapter } from '@ombrail/storage';
import type * as Y from 'yjs';
import type { WritingPreferences } from '../local';
import type { DocLease, GlobalSearchHandle, ProjectSearchHandle } from '../search';
import type { LoadedAsset, UploadFile, UploadKind } from './assets';

export interface OpenComments {
  comments: CommentsDoc;
  release(): Promise<void>;
}

/** The three models over one project structure, shared by every screen. */
export interface ProjectModels {
  world: ProjectWorld;
  research: ProjectResearch;
  collections: ProjectCollections;
}

export interface OrganisationService {
  models(doc: Y.Doc): ProjectModels;
  /** Default entity templates, once per document, by those who may change the project. */
  ensureTemplates(doc: Y.Doc, language: string, projectId: string): void;
  openComments(projectId: string, docId: string): Promise<OpenComments>;
  projectSearch(projectId: string): ProjectSearchHandle;
  globalSearch(): GlobalSearchHandle;
  writingStats(projectId?: string): Promise<WritingStats>;
  loadAsset(assetId: string, projectId?: string): Promise<LoadedAsset | null>;
  upload(projectId: string, file: UploadFile, kind: UploadKind): Promise<string>;
  captureWeb(projectId: string, url: string): Promise<string>;
  settled(): Promise<void>;
}

/** What the workspace holds and tells. */
export interface OrganisationRuntime extends OrganisationService {
  textChanged(projectId: string, docId: string): void;
  structureChanged(projectId: string, global?: boolean): void;
  forgetProject(projectId: string): Promise<void>;
  projectsChanged(): void;
  cycleDone(): void;
  close(): Promise<void>;
}

export interface OrganisationDeps {
  storage: StorageAdapter;
  api: AssetsApi | null;
  now: () => number;
  onError: (error: unknown) => void;
  writingChanged(): void;
  readStructure(projectId: string): Promise<DocLease | null>;
  readText(docId: string): Promise<Uint8Array | null>;
  openComments(projectId: string, docId: string): Promise<OpenComments>;
  withStructure(projectId: string, change: (doc: Y.Doc) => void): Promise<void>;
  listProjects(): Promise<ProjectRecord[]>;
  preferences(): Promise<WritingPreferences>;
  roleOf(projectId: string): CollabRole;
  /** Default: the browser's online flag. */
  online?: () => boolean;
}

export type OrganisationFactory = (deps: OrganisationDeps) => OrganisationRuntime;
