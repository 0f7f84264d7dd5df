// What the node inspector writes and shows: the node patch of an inspector
// change, and the world entities a text mentions.
import type { BinderNodePatch, ProjectWorld } from '@ombrail/core';
import { ICON_NAMES, type IconName, type InspectorPatch } from '@ombrail/ui';

/** The longest scene notes, in UTF-16 code units. */
export const NOTES_MAX = 20_000;
/** Notes are saved this long after the last keystroke. */
export const NOTES_SAVE_DELAY_MS = 600;

/** Only the fields the inspector reported; a null goal clears the word goal. The title is never written here. */
export function toNodePatch(patch: InspectorPatch): BinderNodePatch {
  const out: BinderNodePatch = {};
  if (patch.synopsis !== undefined) out.synopsis = patch.synopsis;
  if (patch.status !== undefined) out.status = patch.status;
  if (patch.label !== undefined) out.label = patch.label;
  if (patch.pov !== undefined) out.pov = patch.pov;
  if (patch.when !== undefined) out.when = patch.when;
  if (patch.keywords !== undefined) out.keywords = [...patch.keywords];
  if (patch.goal !== undefined) out.wordGoal = patch.goal;
  return out;
}

export interface LinkedEntity {
  id: string;
  name: string;
  icon: IconName;
}

const ICONS: ReadonlySet<string> = new Set(ICON_NAMES);

/** The mentioned entities that still live in the world, each once, in order of first mention. */
export function linkedEntities(world: ProjectWorld | null | undefined, mentions: readonly string[]): LinkedEntity[] {
  if (!world) return [];
  const out: LinkedEntity[] = [];
  for (const id of new Set(mentions)) {
    const entity = world.entity(id);
    if (!entity || entity.trashedAt !== null) continue;
    const icon = world.template(entity.templateId)?.icon;
    out.push({ id, name: entity.name, icon: icon !== undefined && ICONS.has(icon) ? (icon as IconName) : 'user-round' });
  }
  return out;
}
