// The scene editor's links to the world: the "@" suggestions read from the
// project's entities, the mentions written back to the node, and the device's
// track-changes toggle.
import { normalizeTerm, type ProjectStructure, type ProjectWorld } from '@ombrail/core';
import type { SceneEntities } from '@ombrail/editor';
import { useNavigate } from '@tanstack/react-router';
import { useCallback, useMemo, useRef } from 'react';
import { useRole, useWorld } from '../../../lib/hooks';
import { useStoredState } from '../../../project/frame/stored-state';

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

/**
 * The editor's `{search, open}`: one object per project, so the editor is
 * never rebuilt when entities change, while `search` reads the world as it is.
 */
export function useEntityLinks(projectId: string): SceneEntities {
  const { world } = useWorld(projectId);
  const navigate = useNavigate();
  const latest = useRef({ world, navigate });
  latest.current = { world, navigate };
  return useMemo(
    () => ({
      search: (query: string) => suggestEntities(latest.current.world, query),
      open: (entityId: string) => {
        void latest.current.navigate({ to: '/p/$projectId/entities/$entityId', params: { projectId, entityId } });
      },
    }),
    [projectId],
  );
}

export const revisionsKey = (projectId: string): string => `ombrail.revisions.${projectId}`;

/** The project's track-changes toggle on this device; anything but a stored `true` reads as off. */
export function useTrackChanges(projectId: string): [boolean, (on: boolean) => void] {
  const [stored, setStored] = useStoredState<unknown>(revisionsKey(projectId), false);
  return [stored === true, setStored as (on: boolean) => void];
}

/**
 * Writes the entities the text mentions to its node. Bound to one node: a
 * report the editor makes while a scene closes lands on that scene. A node
 * deleted meanwhile on another device is not an error worth showing. A member
 * whose structure changes the server refuses (a reader, whose editor still
 * reports the mentions of text written by others) writes nothing.
 */
export function useMentions(structure: ProjectStructure | null | undefined, nodeId: string): (ids: string[]) => void {
  const role = useRole(structure?.meta().id ?? '');
  const canWrite = useRef(role);
  canWrite.current = role;
  return useCallback(
    (ids: string[]) => {
      if (!structure || !canWrite.current.can('push.project')) return;
      try {
        structure.setMentions(nodeId, ids);
      } catch {
        // The node is gone: its mentions went with it.
      }
    },
    [structure, nodeId],
  );
}
