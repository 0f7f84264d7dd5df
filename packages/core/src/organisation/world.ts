// The world of a project: entity templates, entities and their relations, in
// the maps `entityTemplates`, `entities` and `relations` of the structure
// document.
import * as Y from 'yjs';
import { newId } from '../ids/ids';
import { finiteOr0, finiteOrNull, isRecord, textOf } from '../shared/readers';
import { MapModel } from '../shared/map-model';
import {
  byCreation,
  collator,
  createFieldMap,
  fail,
  projectLanguage,
  type OrganisationErrorCode,
} from './shared';
import {
  BUILTIN_TEMPLATES,
  FIELD_KINDS,
  defaultTemplates,
  type BuiltinTemplate,
  type EntityTemplate,
  type FieldDef,
  type FieldKind,
} from './world-templates';

/** A text, a finite number, a list of texts, or null. */
export type FieldValue = string | number | string[] | null;

export interface Entity {
  id: string;
  templateId: string;
  name: string;
  summary: string;
  imageAssetId: string | null;
  docId: string;
  /** Field identifier to value; a prototype-free object, so any identifier is only a key. */
  fields: Record<string, FieldValue>;
  createdAt: number;
  updatedAt: number;
  trashedAt: number | null;
}

export interface Relation {
  id: string;
  from: string;
  to: string;
  label: string;
  createdAt: number;
}

export interface NewTemplate {
  name: string;
  icon: string;
  fields: Array<Omit<FieldDef, 'id'>>;
}

export type TemplatePatch = Partial<Pick<EntityTemplate, 'name' | 'icon' | 'fields'>>;
export type EntityPatch = Partial<Pick<Entity, 'name' | 'summary' | 'imageAssetId' | 'templateId'>>;

export type WorldErrorCode = OrganisationErrorCode;

const BUILTIN_RANK = new Map<BuiltinTemplate | null, number>([['character', 0], ['place', 1], ['object', 2]]);

function readFields(value: unknown): FieldDef[] {
  if (!Array.isArray(value)) return [];
  const out: FieldDef[] = [];
  for (const item of value) {
    if (!isRecord(item) || typeof item.id !== 'string') continue;
    const def: FieldDef = {
      id: item.id,
      label: textOf(item.label),
      kind: (FIELD_KINDS as readonly unknown[]).includes(item.kind) ? (item.kind as FieldKind) : 'text',
    };
    if (Array.isArray(item.options)) def.options = item.options.filter((o): o is string => typeof o === 'string');
    out.push(def);
  }
  return out;
}

function copyField(def: FieldDef): FieldDef {
  const copy: FieldDef = { id: def.id, label: def.label, kind: def.kind };
  if (def.options) copy.options = [...def.options];
  return copy;
}

function readTemplate(id: string, map: Y.Map<unknown>): EntityTemplate {
  const icon = map.get('icon');
  const builtin = map.get('builtin');
  return {
    id,
    name: textOf(map.get('name')),
    icon: typeof icon === 'string' ? icon : 'box',
    builtin: (BUILTIN_TEMPLATES as readonly unknown[]).includes(builtin) ? (builtin as BuiltinTemplate) : null,
    fields: readFields(map.get('fields')),
    createdAt: finiteOr0(map.get('createdAt')),
  };
}

function readValue(value: unknown): FieldValue {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return value;
  if (Array.isArray(value)) return value.filter((item): item is string => typeof item === 'string');
  return null;
}

function readEntity(id: string, map: Y.Map<unknown>): Entity {
  const fields: Record<string, FieldValue> = Object.create(null);
  const stored = map.get('fields');
  if (stored instanceof Y.Map) stored.forEach((value, key) => (fields[key] = readValue(value)));
  const image = map.get('imageAssetId');
  return {
    id,
    templateId: textOf(map.get('templateId')),
    name: textOf(map.get('name')),
    summary: textOf(map.get('summary')),
    imageAssetId: typeof image === 'string' ? image : null,
    docId: textOf(map.get('docId')),
    fields,
    createdAt: finiteOr0(map.get('createdAt')),
    updatedAt: finiteOr0(map.get('updatedAt')),
    trashedAt: finiteOrNull(map.get('trashedAt')),
  };
}

function copyEntity(entity: Entity): Entity {
  const fields: Record<string, FieldValue> = Object.create(null);
  for (const key of Object.keys(entity.fields)) {
    const value = entity.fields[key]!;
    fields[key] = Array.isArray(value) ? [...value] : value;
  }
  return { ...entity, fields };
}

function readRelation(id: string, map: Y.Map<unknown>): Relation {
  return {
    id,
    from: textOf(map.get('from')),
    to: textOf(map.get('to')),
    label: textOf(map.get('label')),
    createdAt: finiteOr0(map.get('createdAt')),
  };
}

function mapsOf<T>(map: Y.Map<unknown>, read: (id: string, item: Y.Map<unknown>) => T): T[] {
  const out: T[] = [];
  map.forEach((value, key) => {
    if (value instanceof Y.Map) out.push(read(key, value));
  });
  return out;
}

export class ProjectWorld extends MapModel {
  private readonly templatesMap: Y.Map<unknown>;
  private readonly entitiesMap: Y.Map<unknown>;
  private readonly relationsMap: Y.Map<unknown>;
  /** Every entity, trashed ones included, sorted for `sortedFor`. */
  private sorted: Entity[] | null = null;
  private sortedFor = '';

  constructor(doc: Y.Doc) {
    const templates = doc.getMap<unknown>('entityTemplates');
    const entities = doc.getMap<unknown>('entities');
    const relations = doc.getMap<unknown>('relations');
    super(doc, [templates, entities, relations]);
    this.templatesMap = templates;
    this.entitiesMap = entities;
    this.relationsMap = relations;
  }

  protected override dropCaches(): void {
    this.sorted = null;
  }

  private itemMap(map: Y.Map<unknown>, id: string): Y.Map<unknown> {
    const item = typeof id === 'string' ? map.get(id) : undefined;
    if (!(item instanceof Y.Map)) fail('not_found');
    return item;
  }

  /**
   * Creates each built-in template that is missing and adds the keys an
   * existing one lacks, never overwriting what the author changed. Writes
   * nothing when all are there.
   */
  ensureDefaultTemplates(language: string): void {
    const now = Date.now();
    const writes: Array<() => void> = [];
    for (const template of defaultTemplates(language)) {
      const full: Record<string, unknown> = { ...template, createdAt: now };
      const existing = this.templatesMap.get(template.id);
      if (!(existing instanceof Y.Map)) {
        writes.push(() => this.templatesMap.set(template.id, createFieldMap(full)));
        continue;
      }
      for (const key of Object.keys(full)) {
        if (!existing.has(key)) writes.push(() => existing.set(key, full[key]));
      }
    }
    if (writes.length > 0) this.write(() => writes.forEach((write) => write()));
  }

  /** The built-in templates (character, place, object), then the others by creation. */
  templates(): EntityTemplate[] {
    const rank = (t: EntityTemplate) => BUILTIN_RANK.get(t.builtin) ?? 3;
    return mapsOf(this.templatesMap, readTemplate).sort((a, b) => rank(a) - rank(b) || byCreation(a, b));
  }

  template(id: string): EntityTemplate | undefined {
    const map = this.templatesMap.get(id);
    return map instanceof Y.Map ? readTemplate(id, map) : undefined;
  }

  addTemplate(input: NewTemplate): string {
    const now = Date.now();
    const id = newId(now);
    const fields = (input.fields ?? []).map((def) => copyField({ ...def, id: newId(now) }));
    this.write(() => {
      this.templatesMap.set(
        id,
        createFieldMap({ id, name: textOf(input.name).trim(), icon: input.icon, builtin: null, fields, createdAt: now }),
      );
    });
    return id;
  }

  /** Writes each given key, even unchanged. */
  updateTemplate(id: string, patch: TemplatePatch): void {
    const map = this.itemMap(this.templatesMap, id);
    this.write(() => {
      if (patch.name !== undefined) map.set('name', textOf(patch.name).trim());
      if (patch.icon !== undefined) map.set('icon', patch.icon);
      if (patch.fields !== undefined) map.set('fields', patch.fields.map(copyField));
    });
  }

  removeTemplate(id: string): void {
    const map = this.itemMap(this.templatesMap, id);
    if (readTemplate(id, map).builtin !== null) fail('template_builtin');
    if (this.allEntities().some((entity) => entity.templateId === id)) fail('template_in_use');
    this.write(() => this.templatesMap.delete(id));
  }

  private allEntities(): Entity[] {
    const language = projectLanguage(this.doc);
    if (this.sorted === null || this.sortedFor !== language) {
      const compare = collator(language).compare;
      this.sorted = mapsOf(this.entitiesMap, readEntity).sort(
        (a, b) => compare(a.name, b.name) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0),
      );
      this.sortedFor = language;
    }
    return this.sorted;
  }

  /** Entities not in the trash, by name in the project's language; of one template when given. */
  entities(templateId?: string): Entity[] {
    return this.allEntities()
      .filter((e) => e.trashedAt === null && (templateId === undefined || e.templateId === templateId))
      .map(copyEntity);
  }

  trashedEntities(): Entity[] {
    return this.allEntities().filter((e) => e.trashedAt !== null).map(copyEntity);
  }

  entity(id: string): Entity | undefined {
    const map = this.entitiesMap.get(id);
    return map instanceof Y.Map ? readEntity(id, map) : undefined;
  }

  addEntity(input: { templateId: string; name: string; summary?: string }): string {
    this.itemMap(this.templatesMap, input.templateId);
    const now = Date.now();
    const id = newId(now);
    const docId = newId(now);
    this.write(() => {
      this.entitiesMap.set(
        id,
        createFieldMap({
          id,
          templateId: input.templateId,
          name: textOf(input.name).trim(),
          summary: textOf(input.summary).trim(),
          imageAssetId: null,
          docId,
          fields: new Y.Map<unknown>(),
          createdAt: now,
          updatedAt: now,
          trashedAt: null,
        }),
      );
    });
    return id;
  }

  /** Writes the values that differ, with a new `updatedAt`; nothing differs, nothing written. */
  updateEntity(id: string, patch: EntityPatch): void {
    const map = this.itemMap(this.entitiesMap, id);
    if (patch.templateId !== undefined) this.itemMap(this.templatesMap, patch.templateId);
    const values: Record<string, unknown> = {};
    if (patch.name !== undefined) values.name = textOf(patch.name).trim();
    if (patch.summary !== undefined) values.summary = textOf(patch.summary).trim();
    if (patch.imageAssetId !== undefined) values.imageAssetId = patch.imageAssetId;
    if (patch.templateId !== undefined) values.templateId = patch.templateId;
    const changed = Object.entries(values).filter(([key, value]) => map.get(key) !== value);
    if (changed.length === 0) return;
    this.write(() => {
      for (const [key, value] of changed) map.set(key, value);
      map.set('updatedAt', Date.now());
    });
  }

  /** Writes one field's value; neither the field nor the value's kind is checked. */
  setField(id: string, fieldId: string, value: FieldValue): void {
    const map = this.itemMap(this.entitiesMap, id);
    this.write(() => {
      let fields = map.get('fields');
      if (!(fields instanceof Y.Map)) {
        fields = new Y.Map<unknown>();
        map.set('fields', fields);
      }
      (fields as Y.Map<unknown>).set(fieldId, Array.isArray(value) ? [...value] : value);
      map.set('updatedAt', Date.now());
    });
  }

  trashEntity(id: string): void {
    const map = this.itemMap(this.entitiesMap, id);
    if (finiteOrNull(map.get('trashedAt')) !== null) return;
    this.write(() => map.set('trashedAt', Date.now()));
  }

  restoreEntity(id: string): void {
    const map = this.itemMap(this.entitiesMap, id);
    if (finiteOrNull(map.get('trashedAt')) === null) fail('not_in_trash');
    this.write(() => map.set('trashedAt', null));
  }

  /**
   * Deletes a trashed entity with its relations, and removes it from the
   * list fields of the other entities, in one transaction. Answers its text
   * document, which the caller erases from the store.
   */
  deleteEntity(id: string): string {
    const map = this.itemMap(this.entitiesMap, id);
    const entity = readEntity(id, map);
    if (entity.trashedAt === null) fail('not_in_trash');
    this.write(() => {
      this.entitiesMap.delete(id);
      for (const relation of mapsOf(this.relationsMap, readRelation)) {
        if (relation.from === id || relation.to === id) this.relationsMap.delete(relation.id);
      }
      this.entitiesMap.forEach((other) => {
        if (!(other instanceof Y.Map)) return;
        const fields = other.get('fields');
        if (!(fields instanceof Y.Map)) return;
        fields.forEach((value, key) => {
          if (Array.isArray(value) && value.includes(id)) fields.set(key, value.filter((item) => item !== id));
        });
      });
    });
    return entity.docId;
  }

  /** Relations by creation; those touching `entityId` when given. */
  relations(entityId?: string): Relation[] {
    return mapsOf(this.relationsMap, readRelation)
      .filter((r) => entityId === undefined || r.from === entityId || r.to === entityId)
      .sort(byCreation);
  }

  addRelation(input: { from: string; to: string; label: string }): string {
    this.itemMap(this.entitiesMap, input.from);
    this.itemMap(this.entitiesMap, input.to);
    if (input.from === input.to) fail('invalid_relation');
    const now = Date.now();
    const id = newId(now);
    this.write(() => {
      this.relationsMap.set(
        id,
        createFieldMap({ id, from: input.from, to: input.to, label: textOf(input.label).trim(), createdAt: now }),
      );
    });
    return id;
  }

  removeRelation(id: string): void {
    this.itemMap(this.relationsMap, id);
    this.write(() => this.relationsMap.delete(id));
  }
}
