// The review of a text: the text itself, with a panel listing its tracked
// changes to accept or reject above its comments. Typing redraws neither the
// panel nor the writer: the change list is kept while it stays the same.
import { isId, type BinderNodeData, type ProjectStructure } from '@ombrail/core';
import type { TrackedChange } from '@ombrail/editor';
import { useFormat, useT } from '@ombrail/i18n/react';
import { Button, IconButton, RevisionList, Sheet, type RevisionChange } from '@ombrail/ui';
import { useRouter } from '@tanstack/react-router';
import { memo, useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
import { PendingScreen } from '../../../components/screens';
import { usePageTitle } from '../../../lib/title';
import { usePreferences, useProject, useText } from '../../../lib/hooks';
import { chapterOf, inTrash, isTextNode } from '../../../project/frame/model';
import { nodePath } from '../../../lib/addresses';
import { ProjectFrame } from '../../../project/frame/ProjectFrame';
import { ProjectNotFound } from '../../../project/frame/ProjectNotFound';
import { sameChanges } from './review-model';
import { SceneWriter } from '../writing/SceneWriter';
import { useMediaQuery } from '../../../lib/browser';
import { useSceneWiring } from '../writing/useSceneWiring';
import { useSceneComments } from '../comments/useSceneComments';

export interface ReviewPageProps {
  projectId: string;
  nodeId: string;
}

export function ReviewPage({ projectId, nodeId }: ReviewPageProps) {
  if (!isId(projectId)) return <ProjectNotFound />;
  if (!isId(nodeId)) return <ProjectNotFound projectId={projectId} />;
  return <ReviewLoader key={projectId} projectId={projectId} nodeId={nodeId} />;
}

function ReviewLoader({ projectId, nodeId }: ReviewPageProps) {
  const { structure, version } = useProject(projectId);
  if (structure === undefined) return <PendingScreen />;
  if (structure === null) return <ProjectNotFound />;
  const node = structure.node(nodeId);
  if (!node) return <ProjectNotFound projectId={projectId} />;
  if (!isTextNode(node) || !node.docId) return <ToEditor projectId={projectId} nodeId={nodeId} />;
  return <ReviewScreen key={node.docId} projectId={projectId} structure={structure} version={version} node={node} docId={node.docId} />;
}

/** A node without a text has nothing to review: its editor replaces this address. */
function ToEditor({ projectId, nodeId }: ReviewPageProps) {
  const router = useRouter();
  useEffect(() => {
    void router.navigate({ to: nodePath(projectId, nodeId), replace: true });
  }, [router, projectId, nodeId]);
  return <PendingScreen />;
}

interface ReviewScreenProps {
  projectId: string;
  structure: ProjectStructure;
  version: number;
  node: BinderNodeData;
  docId: string;
}

const NO_CHANGES: TrackedChange[] = [];
/** How often changes of the text read the revision list again. */
const CHANGES_INTERVAL_MS = 300;

function ReviewScreen({ projectId, structure, version, node, docId }: ReviewScreenProps) {
  const t = useT();
  const router = useRouter();
  const nodeId = node.id;
  const [prefs] = usePreferences();
  const narrow = useMediaQuery('(max-width: 1199px)');
  const [sheetOpen, setSheetOpen] = useState(false);
  const trashed = inTrash(structure, nodeId);
  const untitled = t('project.untitled.scene');
  const title = node.title.trim() || untitled;
  const page = t('review.page.title');
  usePageTitle(t('review.page.pageTitle', { title }));

  const onShow = useCallback(() => {
    if (narrow) setSheetOpen(true);
  }, [narrow]);
  const comments = useSceneComments(projectId, docId, { readOnly: trashed, onShow, nodeTitle: title });
  const { collab, writer } = useSceneWiring(projectId, structure, nodeId, docId, { trashed });
  const meta = useMemo(() => structure.meta(), [structure, version]);
  const chapter = useMemo(() => chapterOf(structure, nodeId), [structure, version, nodeId]);
  const canDecide = !trashed && collab.role.can('changes.review');

  // ----- the revision list -----
  const { editorRef } = comments;
  const [changes, setChanges] = useState<TrackedChange[]>(NO_CHANGES);
  const refresh = useCallback(() => {
    const editor = editorRef.current;
    if (!editor) return;
    const next = editor.changes();
    setChanges((previous) => (sameChanges(previous, next) ? previous : next));
  }, [editorRef]);
  // The editor reports counts only when they move, and a word replaced by
  // another moves none: every change of the text, here or from another
  // device, also asks for the list, at most once per interval.
  const doc = useText(projectId, docId);
  useEffect(() => {
    if (!doc) return undefined;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const schedule = () => {
      timer ??= setTimeout(() => {
        timer = null;
        refresh();
      }, CHANGES_INTERVAL_MS);
    };
    doc.on('update', schedule);
    return () => {
      doc.off('update', schedule);
      if (timer !== null) clearTimeout(timer);
    };
  }, [doc, refresh]);
  const decide = useCallback(
    (decision: (editor: NonNullable<typeof editorRef.current>) => void) => {
      const editor = editorRef.current;
      if (!editor) return;
      decision(editor);
      refresh();
    },
    [editorRef, refresh],
  );
  const decisions = useMemo(
    () => ({
      onAccept: (id: string) => decide((editor) => editor.acceptChange(id)),
      onReject: (id: string) => decide((editor) => editor.rejectChange(id)),
      onAcceptAll: () => decide((editor) => editor.acceptAll()),
      onRejectAll: () => decide((editor) => editor.rejectAll()),
    }),
    [decide],
  );

  const panel = (
    <ReviewPanel label={t('review.page.panel')} changes={changes} readOnly={!canDecide} decisions={decisions}>
      {comments.pane}
    </ReviewPanel>
  );
  const editorPath = nodePath(projectId, nodeId);
  const openSheet = () => setSheetOpen(true);
  const panelButton = (size: 'sm' | 'md') => <IconButton icon="sliders-horizontal" size={size} label={t('review.page.panel')} onClick={openSheet} />;

  return (
    <>
      <ProjectFrame
        projectId={projectId}
        structure={structure}
        version={version}
        nodeId={nodeId}
        page={page}
        mobileTitle={title}
        mobileSub={page}
        flush
        inspector={narrow ? undefined : panel}
        actions={
          <>
            {narrow && panelButton('sm')}
            <Button variant="secondary" icon="feather" onClick={() => void router.navigate({ to: editorPath })}>
              {t('review.page.backToEditor')}
            </Button>
          </>
        }
        mobileActions={panelButton('md')}
      >
        <SceneWriter
          projectId={projectId}
          docId={docId}
          language={meta.language}
          chapter={chapter ? chapter.title.trim() || untitled : undefined}
          title={title}
          prefs={prefs}
          readOnly={trashed}
          onCounts={refresh}
          {...writer}
          {...comments.writer}
        />
      </ProjectFrame>
      {narrow && sheetOpen && (
        <Sheet title={page} onClose={() => setSheetOpen(false)}>
          {panel}
        </Sheet>
      )}
    </>
  );
}

interface RevisionsProps {
  changes: readonly TrackedChange[];
  readOnly: boolean;
  decisions: { onAccept(id: string): void; onReject(id: string): void; onAcceptAll(): void; onRejectAll(): void };
}

/** Memoised: a keystroke that leaves the change list as it was does not redraw it. */
const Revisions = memo(function Revisions({ changes, readOnly, decisions }: RevisionsProps) {
  const format = useFormat();
  const items = useMemo<RevisionChange[]>(
    () => changes.map((change) => ({ id: change.id, kind: change.kind, text: change.text, who: change.author.name, when: format.relative(change.date) })),
    [changes, format],
  );
  return <RevisionList changes={items} readOnly={readOnly} {...decisions} />;
});

function ReviewPanel({ label, children, ...revisions }: RevisionsProps & { label: string; children?: ReactNode }) {
  return (
    <aside className="om-inspector" aria-label={label}>
      <div className="om-inspector-body">
        <Revisions {...revisions} />
      </div>
      {children}
    </aside>
  );
}
