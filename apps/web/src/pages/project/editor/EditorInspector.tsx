import type { BinderNodeData, ProjectStructure } from '@ombrail/core';
import { useMemo, type ComponentProps } from 'react';
import type { SceneComments } from '../comments/useSceneComments';
import { LinkedEntities, NodeInspector, SceneNotes } from '../inspector';
import { InspectorVersions } from '../versions/InspectorVersions';
import { useSessionFigure, type FiguresSource } from '../writing/useWritingSession';

export interface EditorInspectorOptions {
  /** False: no inspector (a container, or a text in the trash). */
  shown: boolean;
  projectId: string;
  structure: ProjectStructure;
  node: BinderNodeData;
  docId: string | null;
  /** The session's figures: the goal gauge follows the live count. */
  figures: FiguresSource;
  editable: boolean;
  comments: Pick<SceneComments, 'editorRef' | 'inspector' | 'onTabChange' | 'pane'>;
}

/**
 * The open text's inspector, kept between redraws that change nothing it
 * shows: its date formatting and fields are not redrawn per key.
 */
export function useEditorInspector({ shown, projectId, structure, node, docId, figures, editable, comments }: EditorInspectorOptions) {
  const nodeId = node.id;
  const { editorRef, inspector: request, onTabChange, pane } = comments;
  return useMemo(
    () =>
      shown ? (
        <LiveNodeInspector
          key={`${nodeId}:${request.counter}`}
          structure={structure}
          node={node}
          figures={figures}
          metaExtra={<LinkedEntities projectId={projectId} structure={structure} nodeId={nodeId} onLink={() => editorRef.current?.insertMention()} />}
          notes={<SceneNotes structure={structure} nodeId={nodeId} readOnly={!editable} />}
          tab={request.tab}
          onTabChange={onTabChange}
          versions={docId ? <InspectorVersions projectId={projectId} nodeId={nodeId} docId={docId} /> : undefined}
          comments={pane}
          readOnly={!editable}
        />
      ) : null,
    [shown, nodeId, request, structure, node, figures, projectId, editorRef, onTabChange, docId, pane, editable],
  );
}

/**
 * The inspector with the words it shows: the live count while a goal gauge
 * follows it, else the stored words, so that without a goal typing leaves
 * the fields alone.
 */
function LiveNodeInspector({ figures, ...props }: Omit<ComponentProps<typeof NodeInspector>, 'words'> & { figures: FiguresSource }) {
  const { node } = props;
  const gauged = node.wordGoal !== null && node.wordGoal > 0;
  const words = useSessionFigure(figures, (shown) => (gauged ? shown.counts.scene : node.words));
  return <NodeInspector {...props} words={words} />;
}
