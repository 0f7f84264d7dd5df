// The scene editor's links to the world: the "@" suggestions read from the project's entities.
import { normalizeTerm, type ProjectWorld } from '@ombrail/core';

export const MAX_SUGGESTIONS = 8;

export interface EntitySuggestion {
  id: string;
  name: string;
  icon: string;
  templateName: string;
}

/** Canonical decomposition, accents removed, lower case: "Élise" matches "eli". */
export const fold = normalizeTerm;

/** Names starting with the query first, then names containing it, each in the world's order. */
export function suggestEntities(world: ProjectWorld | null | undefined, query: string): EntitySuggestion[] {
  if (!world) return [];
  const wanted = fold(query.trim());
  const templates = new Map(world.templates().map((template) => [template.id, template]));
  const ranked: { rank: number; suggestion: EntitySuggestion }[] = [];
  for (const entity of world.entities()) {
    const at = fold(entity.name).indexOf(wanted);
    if (at < 0) continue;
    const template = templates.get(entity.templateId);
    ranked.push({
      rank: at === 0 ? 0 : 1,
      suggestion: { id: entity.id, name: entity.name, icon: template?.icon ?? 'user-round', templateName: template?.name ?? '' },
    });
  }
  // A stable sort keeps the world's order within a rank.
  return ranked
    .sort((a, b) => a.rank - b.rank)
    .slice(0, MAX_SUGGESTIONS)
    .map((entry) => entry.suggestion);
}
