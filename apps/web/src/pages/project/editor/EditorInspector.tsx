import type { BinderNodeData, ProjectStructure } from '@ombrail/core';
import { useMemo } from 'react';
import type { SceneComments } from '../comments/useSceneComments';
import { LinkedEntities, NodeInspector, SceneNotes } from '../inspector';
import { InspectorVersions } from '../versions/InspectorVersions';

export interface EditorInspectorOptions {
  /** False: no inspector (a container, or a text in the trash). */
  shown: boolean;
  projectId: string;
  structure: ProjectStructure;
  node: BinderNodeData;
  docId: string | null;
  /** The words the inspector shows: live while a goal gauge follows them. */
  words: number;
  editable: boolean;
  comments: Pick<SceneComments, 'editorRef' | 'inspector' | 'onTabChange' | 'pane'>;
}

/**
 * The open text's inspector, kept between redraws that change nothing it
 * shows: its date formatting and fields are not redrawn per key.
 */
export function useEditorInspector({ shown, projectId, structure, node, docId, words, editable, comments }: EditorInspectorOptions) {
  const nodeId = node.id;
  const { editorRef, inspector: request, onTabChange, pane } = comments;
  return useMemo(
    () =>
      shown ? (
        <NodeInspector
          key={`${nodeId}:${request.counter}`}
          structure={structure}
          node={node}
          words={words}
          metaExtra={<LinkedEntities projectId={projectId} structure={structure} nodeId={nodeId} onLink={() => editorRef.current?.insertMention()} />}
          notes={<SceneNotes structure={structure} nodeId={nodeId} readOnly={!editable} />}
          tab={request.tab}
          onTabChange={onTabChange}
          versions={docId ? <InspectorVersions projectId={projectId} nodeId={nodeId} docId={docId} /> : undefined}
          comments={pane}
          readOnly={!editable}
        />
      ) : null,
    [shown, nodeId, request, structure, node, words, projectId, editorRef, onTabChange, docId, pane, editable],
  );
}
