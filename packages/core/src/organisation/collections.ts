// Saved scene filters of a project, in the map `collections`.
import * as Y from 'yjs';
import { newId } from '../ids/ids';
import { SCENE_STATUSES, type LabelIndex, type SceneStatus } from '../project/types';
import { finiteOr0, textOf } from '../shared/readers';
import { MapModel } from '../shared/map-model';
import { byCreation, createFieldMap, fail } from './shared';

/** Every key optional; a scene passes when every criterion set holds. */
export interface SceneFilter {
  statuses?: SceneStatus[];
  labels?: LabelIndex[];
  povs?: string[];
  keywords?: string[];
  entityIds?: string[];
  text?: string;
}

export interface Collection {
  id: string;
  name: string;
  filter: SceneFilter;
  createdAt: number;
}

const texts = (list: unknown[]) => list.filter((item): item is string => typeof item === 'string');

/** Keeps the known values of a filter; anything but an object is the empty filter. Lists are copied as they are. */
export function cleanFilter(raw: unknown): SceneFilter {
  if (raw === null || typeof raw !== 'object' || Array.isArray(raw)) return {};
  const source = raw as Record<string, unknown>;
  const filter: SceneFilter = {};
  if (Array.isArray(source.statuses)) {
    filter.statuses = source.statuses.filter((s): s is SceneStatus => (SCENE_STATUSES as readonly unknown[]).includes(s));
  }
  if (Array.isArray(source.labels)) {
    filter.labels = source.labels.filter(
      (l): l is LabelIndex => typeof l === 'number' && Number.isInteger(l) && l >= 1 && l <= 6,
    );
  }
  for (const key of ['povs', 'keywords', 'entityIds'] as const) {
    const list = source[key];
    if (Array.isArray(list)) filter[key] = texts(list);
  }
  if (typeof source.text === 'string') filter.text = source.text;
  return filter;
}

function copyFilter(filter: SceneFilter): SceneFilter {
  return cleanFilter(filter);
}

function readCollection(id: string, map: Y.Map<unknown>): Collection {
  return { id, name: textOf(map.get('name')), filter: cleanFilter(map.get('filter')), createdAt: finiteOr0(map.get('createdAt')) };
}

export class ProjectCollections extends MapModel {
  private readonly map: Y.Map<unknown>;
  private cached: Collection[] | null = null;

  constructor(doc: Y.Doc) {
    const map = doc.getMap<unknown>('collections');
    super(doc, [map]);
    this.map = map;
  }

  protected override dropCaches(): void {
    this.cached = null;
  }

  private itemMap(id: string): Y.Map<unknown> {
    const item = typeof id === 'string' ? this.map.get(id) : undefined;
    if (!(item instanceof Y.Map)) fail('not_found');
    return item;
  }

  /** All collections by creation, filters cleaned. */
  list(): Collection[] {
    if (this.cached === null) {
      const out: Collection[] = [];
      this.map.forEach((value, key) => {
        if (value instanceof Y.Map) out.push(readCollection(key, value));
      });
      this.cached = out.sort(byCreation);
    }
    return this.cached.map((c) => ({ ...c, filter: copyFilter(c.filter) }));
  }

  add(name: string, filter: SceneFilter): string {
    const now = Date.now();
    const id = newId(now);
    this.write(() => {
      this.map.set(id, createFieldMap({ id, name: textOf(name).trim(), filter: cleanFilter(filter), createdAt: now }));
    });
    return id;
  }

  update(id: string, patch: { name?: string; filter?: SceneFilter }): void {
    const map = this.itemMap(id);
    this.write(() => {
      if (patch.name !== undefined) map.set('name', textOf(patch.name).trim());
      if (patch.filter !== undefined) map.set('filter', cleanFilter(patch.filter));
    });
  }

  remove(id: string): void {
    this.itemMap(id);
    this.write(() => this.map.delete(id));
  }
}
