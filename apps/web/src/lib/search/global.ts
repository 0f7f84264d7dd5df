// One index in memory over the titles of every project, scene and note of
// the device and over the world's entities, for the quick-open palette:
// built when somebody holds it, rebuilt after changes, dropped at the last release.
import { ProjectStructure, ProjectWorld, SearchIndex, type BinderTreeNode, type SearchHit } from '@ombrail/core';
import type { ProjectRecord } from '@ombrail/storage';
import type { DocLease } from './manager';
import { slicer } from '../browser';

export const GLOBAL_REBUILD_MS = 500;
export const GLOBAL_SEARCH_LIMIT = 20;

export interface GlobalSearchHit extends SearchHit {
  projectId: string;
  projectTitle: string;
}

export interface GlobalSearchDeps {
  listProjects(): Promise<ProjectRecord[]>;
  readStructure(projectId: string): Promise<DocLease | null>;
  onError(error: unknown): void;
}

export interface GlobalSearchHandle {
  ready(): boolean;
  version(): number;
  subscribe(listener: () => void): () => void;
  search(query: string, limit?: number): GlobalSearchHit[];
  release(): void;
}

interface GlobalIndex {
  index: SearchIndex;
  owners: Map<string, { projectId: string; projectTitle: string; id: string }>;
}

export class GlobalSearch {
  private users = 0;
  private current: GlobalIndex | null = null;
  private stale = true;
  private version = 0;
  private readonly listeners = new Set<() => void>();
  private timer: ReturnType<typeof setTimeout> | undefined;
  private rebuilding: Promise<void> | null = null;

  constructor(private readonly deps: GlobalSearchDeps) {}

  acquire(): GlobalSearchHandle {
    this.users += 1;
    if (this.stale) this.rebuild();
    let released = false;
    return {
      ready: () => this.current !== null,
      version: () => this.version,
      subscribe: (listener) => {
        const entry = () => listener();
        this.listeners.add(entry);
        return () => {
          this.listeners.delete(entry);
        };
      },
      search: (query, limit = GLOBAL_SEARCH_LIMIT) => this.search(query, limit),
      release: () => {
        if (released) return;
        released = true;
        this.users -= 1;
        if (this.users === 0) {
          this.current = null;
          this.stale = true;
        }
      },
    };
  }

  /** Changes in between share one rebuild. */
  invalidate(): void {
    this.stale = true;
    if (this.users === 0 || this.timer !== undefined) return;
    this.timer = setTimeout(() => {
      this.timer = undefined;
      this.rebuild();
    }, GLOBAL_REBUILD_MS);
  }

  async settled(): Promise<void> {
    if (this.timer !== undefined) {
      clearTimeout(this.timer);
      this.timer = undefined;
      if (this.users > 0) this.rebuild();
    }
    while (this.rebuilding !== null) await this.rebuilding;
  }

  close(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    this.users = 0;
    this.current = null;
    this.listeners.clear();
  }

  private rebuild(): void {
    if (this.rebuilding !== null) return;
    this.stale = false;
    this.rebuilding = this.build()
      .then((built) => {
        // Nobody holds it any more: the result is thrown away.
        if (this.users === 0) return;
        this.current = built;
        this.version += 1;
        for (const listener of [...this.listeners]) listener();
      })
      .catch((error: unknown) => this.deps.onError(error))
      .finally(() => {
        this.rebuilding = null;
        if (this.stale && this.users > 0) this.rebuild();
      });
  }

  private async build(): Promise<GlobalIndex> {
    const index = new SearchIndex();
    const owners = new Map<string, { projectId: string; projectTitle: string; id: string }>();
    const add = (record: ProjectRecord, id: string, kind: 'scene' | 'note' | 'entity', title: string, text: string) => {
      const key = `${record.id}/${id}`;
      index.upsert({ id: key, kind, title, text });
      owners.set(key, { projectId: record.id, projectTitle: record.title, id });
    };
    // Many small steps, the page going first between them: the palette's
    // index never holds a key or the opening of a scene.
    const pause = slicer();
    for (const record of await this.deps.listProjects()) {
      if (record.trashedAt !== null) continue;
      add(record, record.id, 'scene', record.title, '');
      const lease = await this.deps.readStructure(record.id);
      if (!lease) continue;
      const found: [string, 'scene' | 'note' | 'entity', string, string][] = [];
      const structure = new ProjectStructure(lease.doc);
      const world = new ProjectWorld(lease.doc);
      try {
        const trash = structure.roots().trash;
        const walk = (nodes: readonly BinderTreeNode[]) => {
          for (const node of nodes) {
            if (node.id === trash) continue;
            if (node.type === 'scene' || node.type === 'note') found.push([node.id, node.type, node.title, '']);
            walk(node.children);
          }
        };
        walk(structure.tree());
        for (const entity of world.entities()) found.push([entity.id, 'entity', entity.name, entity.summary]);
      } finally {
        structure.dispose();
        world.dispose();
        lease.release();
      }
      for (const [id, kind, title, text] of found) {
        add(record, id, kind, title, text);
        await pause();
      }
    }
    return { index, owners };
  }

  private search(query: string, limit: number): GlobalSearchHit[] {
    const current = this.current;
    if (query.trim() === '' || current === null) return [];
    return current.index.search(query, { limit }).flatMap((hit) => {
      const owner = current.owners.get(hit.id);
      return owner ? [{ ...hit, id: owner.id, projectId: owner.projectId, projectTitle: owner.projectTitle }] : [];
    });
  }
}
