// What every screen that opens a text gives its scene editor: the role's mode
// and presence, the "@" links and mentions, the track-changes toggle and the
// writer as author. Built here once so that the editor page, focus mode and
// the review hand the editor the same wiring.
import type { ProjectStructure } from '@ombrail/core';
import { useCallback, useMemo } from 'react';
import { useUser } from '../../../lib/session';
import type { SceneWriterProps } from './SceneWriter';
import { useCollabText, type CollabText } from './useCollabText';
import { useEntityLinks, useMentions, useTrackChanges } from './useEditorLinks';

/** The scene editor's props that come from the wiring; each stays the same object while what it says does. */
export type SceneWiringProps = Required<
  Pick<SceneWriterProps, 'entities' | 'trackChanges' | 'author' | 'onMentions' | 'textMode' | 'presence' | 'caretUser' | 'onLocalEdit'>
> &
  Pick<SceneWriterProps, 'onTrackChangesChange'>;

export interface SceneWiring {
  collab: CollabText;
  writer: SceneWiringProps;
}

export interface SceneWiringOptions {
  /** The text is in the trash: read only. */
  trashed?: boolean;
  /** Stable: also told of each of the writer's own edits (the day's words). */
  onLocalEdit?: () => void;
}

export function useSceneWiring(
  projectId: string,
  structure: ProjectStructure,
  nodeId: string,
  docId: string | null,
  options: SceneWiringOptions = {},
): SceneWiring {
  const { trashed = false, onLocalEdit: alsoOnEdit } = options;
  const user = useUser();
  const collab = useCollabText(projectId, docId, trashed);
  const entities = useEntityLinks(projectId);
  const [trackToggle, setTrackToggle] = useTrackChanges(projectId);
  const onMentions = useMentions(structure, nodeId);
  const author = useMemo(() => ({ id: user.id, name: user.name }), [user.id, user.name]);

  const collabEdit = collab.onLocalEdit;
  const onLocalEdit = useCallback(() => {
    alsoOnEdit?.();
    collabEdit();
  }, [alsoOnEdit, collabEdit]);

  const { textMode, trackLocked, session: presence, caretUser } = collab;
  const trackChanges = trackLocked || trackToggle;
  // Only free writing shows the toggle: a role that tracks imposes it.
  const onTrackChangesChange = textMode === 'direct' ? setTrackToggle : undefined;
  const writer = useMemo<SceneWiringProps>(
    () => ({ entities, trackChanges, onTrackChangesChange, author, onMentions, textMode, presence, caretUser, onLocalEdit }),
    [entities, trackChanges, onTrackChangesChange, author, onMentions, textMode, presence, caretUser, onLocalEdit],
  );
  return { collab, writer };
}
