import type { BinderNodeData, ProjectStructure } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import type { MenuEntry } from '@ombrail/ui';
import { useRouter } from '@tanstack/react-router';
import { useCallback, useMemo } from 'react';
import { activityPath, focusPath, reviewPath, versionsPath } from '../../../lib/addresses';
import type { BinderActions } from '../../../project/binder/useBinderActions';
import { addableAt, insertionPoint } from '../../../project/frame/model';
import { useSceneOps } from '../../../project/scene-ops';
import type { SceneComments } from '../comments/useSceneComments';
import type { CollabText } from '../writing/useCollabText';

export interface EditorMenuOptions {
  projectId: string;
  structure: ProjectStructure;
  node: BinderNodeData;
  /** The node opens a text (not a container). */
  text: boolean;
  trashed: boolean;
  editable: boolean;
  collab: CollabText;
  actions: BinderActions;
  comments: Pick<SceneComments, 'editorRef' | 'showComments'>;
  openShare: () => void;
  /** Tells screen readers how a split went. */
  say: (text: string) => void;
}

/** The editor's "more" menu, each entry offered only when the node and the role allow it. */
export function useEditorMenu({ projectId, structure, node, text, trashed, editable, collab, actions, comments, openShare, say }: EditorMenuOptions) {
  const t = useT();
  const router = useRouter();
  const sceneOps = useSceneOps();
  const nodeId = node.id;
  const { role } = collab;
  const { editorRef, showComments } = comments;
  const untitled = t('project.untitled.scene');

  const go = useCallback((path: string) => {
    void router.navigate({ to: path });
  }, [router]);
  const focusAddress = focusPath(projectId, nodeId);
  const newScene = useCallback(() => {
    const position = insertionPoint(structure, nodeId);
    const at = addableAt(structure, position).includes('scene') ? position : { parentId: structure.roots().manuscript, beforeId: null };
    actions.create('scene', at);
  }, [structure, nodeId, actions]);

  const split = useCallback(() => {
    const index = editorRef.current?.blockIndex() ?? -1;
    if (index < 1) {
      say(t('plan.split.tooEarly'));
      return;
    }
    sceneOps.splitSceneAt(projectId, nodeId, index).then(
      (created) => {
        say(t('plan.split.done', { title: structure.node(created)?.title.trim() || untitled }));
        actions.open(created, true);
      },
      () => say(t('plan.split.failed')),
    );
  }, [t, sceneOps, projectId, nodeId, structure, untitled, actions, editorRef, say]);

  const splittable = node.type === 'scene' && text && !trashed && collab.textMode === 'direct';
  const moreItems = useMemo(() => {
    const items: MenuEntry[] = [];
    if (text && !trashed) items.push({ icon: 'maximize-2', label: t('project.editor.focus'), onSelect: () => go(focusAddress) });
    if (text && !trashed) items.push({ icon: 'message-square', label: t('review.editor.comments'), onSelect: () => showComments() });
    if (text && !trashed) items.push({ icon: 'check-check', label: t('review.editor.review'), onSelect: () => go(reviewPath(projectId, nodeId)) });
    if (text) items.push({ icon: 'history', label: t('sync.editor.versions'), onSelect: () => go(versionsPath(projectId, nodeId)) });
    items.push({ icon: 'user-plus', label: t('share.action'), onSelect: openShare });
    if (role.can('activity.read')) items.push({ icon: 'activity', label: t('share.activity'), onSelect: () => go(activityPath(projectId)) });
    if (splittable) items.push({ icon: 'split', label: t('plan.split.action'), onSelect: split });
    if (editable) items.push({ icon: 'file-text', label: t('project.add.scene'), onSelect: newScene });
    if (actions.nodeItems.length > 0) items.push('-', ...actions.nodeItems);
    return items;
  }, [text, trashed, showComments, projectId, nodeId, splittable, split, editable, actions, t, go, focusAddress, newScene, openShare, role]);

  return { moreItems, go, focusAddress };
}
