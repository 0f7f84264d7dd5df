// The world screens' pure rules: template looks, appearances in scenes,
// search, field values and relations.
import {
  FIELD_KINDS,
  type BinderNodeData,
  type Entity,
  type EntityTemplate,
  type FieldDef,
  type FieldValue,
  type ProjectStructure,
  type Relation,
} from '@ombrail/core';
import { ICON_NAMES, type Entity as SheetEntity, type EntityTone, type IconName } from '@ombrail/ui';
import { fold } from '../../lib/fold';

export { FIELD_KINDS };

export const TEMPLATE_ICONS: readonly IconName[] = [
  'user-round', 'map-pin', 'box', 'tag', 'star', 'flag', 'book-open', 'map', 'users', 'heart', 'globe', 'calendar',
];
export const IMAGE_TYPES: readonly string[] = ['image/png', 'image/jpeg', 'image/webp', 'image/gif'];
export const NAME_MAX = 200;
export const RELATION_LABEL_MAX = 120;
export const MENTION_SUGGESTIONS = 8;
export const tabKey = (projectId: string) => `ombrail.entities.tab.${projectId}`;

const LOOKS: Record<'character' | 'place' | 'object' | 'custom', { icon: IconName; tone: EntityTone }> = {
  character: { icon: 'user-round', tone: 'blue' },
  place: { icon: 'map-pin', tone: 'sage' },
  object: { icon: 'box', tone: 'copper' },
  custom: { icon: 'tag', tone: 'plum' },
};
const ICONS: ReadonlySet<string> = new Set(ICON_NAMES);

const lookOf = (template: Pick<EntityTemplate, 'builtin'> | null | undefined) => LOOKS[template?.builtin ?? 'custom'];

export function templateIcon(template: Pick<EntityTemplate, 'icon' | 'builtin'> | null | undefined): IconName {
  return template && ICONS.has(template.icon) ? (template.icon as IconName) : lookOf(template).icon;
}

export function templateTone(template: Pick<EntityTemplate, 'builtin'> | null | undefined): EntityTone {
  return lookOf(template).tone;
}

export function toSheetEntity(entity: Entity, template: EntityTemplate | null | undefined, scenes: number, untitled: string): SheetEntity {
  return {
    id: entity.id,
    kind: template?.name ?? '',
    name: entity.name.trim() || untitled,
    role: '',
    tone: templateTone(template),
    icon: templateIcon(template),
    summary: entity.summary,
    fields: [],
    scenes,
    tags: [],
  };
}

/** The manuscript's scenes in reading order. */
function manuscriptScenes(structure: ProjectStructure): BinderNodeData[] {
  const index = structure.treeIndex();
  return index.scenes.map((id) => index.nodes.get(id)!);
}

export function appearancesOf(structure: ProjectStructure, entityId: string): BinderNodeData[] {
  return manuscriptScenes(structure).filter((scene) => scene.mentions.includes(entityId));
}

/** Entity id → scenes mentioning it, a scene counting once however often it names the entity. */
export function appearanceCounts(structure: ProjectStructure): Map<string, number> {
  const counts = new Map<string, number>();
  for (const scene of manuscriptScenes(structure)) {
    for (const id of new Set(scene.mentions)) counts.set(id, (counts.get(id) ?? 0) + 1);
  }
  return counts;
}

/** Scene id → chapter number: chapters numbered as their scenes are met; a scene outside a chapter takes the last number met, 1 before any. */
export function chapterNumbers(structure: ProjectStructure): Map<string, number> {
  const numbers = new Map<string, number>();
  const chapters = new Map<string, number>();
  let last = 0;
  for (const scene of manuscriptScenes(structure)) {
    const chapter = structure.ancestors(scene.id).find((node) => node.type === 'chapter');
    if (chapter) {
      let n = chapters.get(chapter.id);
      if (n === undefined) chapters.set(chapter.id, (n = chapters.size + 1));
      last = n;
      numbers.set(scene.id, n);
    } else {
      numbers.set(scene.id, Math.max(last, 1));
    }
  }
  return numbers;
}

export { fold };

/** Name, summary and text field values; numbers and lists are never searched. */
export function matchesQuery(entity: Pick<Entity, 'name' | 'summary' | 'fields'>, query: string): boolean {
  const wanted = fold(query.trim());
  if (wanted === '') return true;
  const texts = [entity.name, entity.summary, ...Object.values(entity.fields).filter((value): value is string => typeof value === 'string')];
  return texts.some((text) => fold(text).includes(wanted));
}

export function fieldText(value: FieldValue | undefined): string {
  return value === null || value === undefined || Array.isArray(value) ? '' : String(value);
}

/** A number as typed: a first "," reads as a decimal point; blank or unreadable is null. */
export function parseNumber(text: string): number | null {
  const trimmed = text.trim().replace(',', '.');
  if (trimmed === '') return null;
  const n = Number(trimmed);
  return Number.isFinite(n) ? n : null;
}

export function relationIds(value: FieldValue | undefined): string[] {
  return Array.isArray(value) ? value : [];
}

export function parseOptions(text: string): string[] {
  return [...new Set(text.split(',').map((part) => part.trim()).filter((part) => part !== ''))];
}

export function moveField(fields: readonly FieldDef[], index: number, step: -1 | 1): FieldDef[] {
  const to = index + step;
  const copy = [...fields];
  if (index < 0 || index >= fields.length || to < 0 || to >= fields.length) return copy;
  [copy[index], copy[to]] = [copy[to]!, copy[index]!];
  return copy;
}

export interface RelatedEntity {
  relation: Relation;
  other: Entity;
}

/** By creation time, each with the entity at its other end; missing or trashed ends left out. */
export function relatedEntities(relations: readonly Relation[], entityId: string, lookup: (id: string) => Entity | undefined): RelatedEntity[] {
  return [...relations]
    .sort((a, b) => a.createdAt - b.createdAt)
    .flatMap((relation) => {
      const other = lookup(relation.from === entityId ? relation.to : relation.from);
      return other && other.trashedAt === null ? [{ relation, other }] : [];
    });
}

export interface MentionSuggestion {
  id: string;
  name: string;
  icon: IconName;
  templateName: string;
}

/** The editor's mention choices: sheets outside the trash whose folded name holds the folded query, in the world's order, the first few. */
export function mentionSuggestions(
  entities: readonly Entity[],
  templates: ReadonlyMap<string, EntityTemplate>,
  query: string,
): MentionSuggestion[] {
  const wanted = fold(query.trim());
  const out: MentionSuggestion[] = [];
  for (const entity of entities) {
    if (out.length === MENTION_SUGGESTIONS) break;
    if (entity.trashedAt !== null || !fold(entity.name).includes(wanted)) continue;
    const template = templates.get(entity.templateId);
    out.push({ id: entity.id, name: entity.name, icon: templateIcon(template), templateName: template?.name ?? '' });
  }
  return out;
}

/** How many sheets, in the trash or not, a template's removal would orphan. */
export function templateUses(entities: readonly Entity[], templateId: string): number {
  return entities.reduce((n, entity) => n + (entity.templateId === templateId ? 1 : 0), 0);
}
