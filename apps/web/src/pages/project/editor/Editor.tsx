// The editor page: the binder, the open text (or the container view), the
// status bar and the banners above the text. Typing redraws the pieces that
// show the counts only (they read the session's figures themselves): the
// screen, the binder and the writer receive stable props. A
// change of the structure redraws the binder, and the rest of the screen only
// when something it shows changed.
import { isId, type BinderNodeData, type ProjectStructure } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { AppShell, OfflineBanner } from '@ombrail/ui';
import { useRouterState } from '@tanstack/react-router';
import { memo, useCallback, useMemo, useRef, useState } from 'react';
import { PendingScreen } from '../../../components/screens';
import { useCanEditStructure, useUnsentChanges, usePreferences, useProject, useConflicts } from '../../../lib/hooks';
import { nodePath } from '../../../lib/addresses';
import { useHref, useTabNavigation } from '../../../lib/navigation';
import { useUser } from '../../../lib/session';
import { usePageTitle } from '../../../lib/title';
import { conflictNodeId } from '../conflicts';
import { ContainerView } from './ContainerView';
import { EditorBinder } from './EditorBinder';
import { editorBanners } from './EditorBanners';
import { useEditorInspector } from './EditorInspector';
import { EditorSheets, type EditorPanel } from './EditorSheets';
import { EditorMobileTop, EditorStatus, useEditorTop } from './EditorTop';
import { useEditorMenu } from './use-editor-menu';
import { useOpenNode } from './use-open-node';
import { chapterOf, inTrash, isTextNode, visibleAncestors } from '../../../project/frame/model';
import { useBinderDisplay, useCrumbs, useProjectRail, type Crumb } from '../../../project/frame/ProjectFrame';
import { ProjectNotFound } from '../../../project/frame/ProjectNotFound';
import { ShareDialog } from '../../../components/share/ShareDialog';
import { SceneWriter } from '../writing/SceneWriter';
import { useMediaQuery } from '../../../lib/browser';
import { useSceneComments } from '../comments/useSceneComments';
import { useBinderActions } from '../../../project/binder/useBinderActions';
import { sameItems, sameNodeData, useStructureValue } from '../../../project/frame/structure-hooks';
import { useDisplaySync } from '../../../project/frame/useDisplaySync';
import { useSceneWiring } from '../writing/useSceneWiring';
import { useWritingSession } from '../writing/useWritingSession';

/** `pageTitle`: the document's title when another page shows this one under it (the share page). */
export function EditorPage({ projectId, nodeId, pageTitle }: { projectId: string; nodeId: string; pageTitle?: string }) {
  // Addresses that cannot name a project or an item never reach the store.
  if (!isId(projectId)) return <ProjectNotFound />;
  if (!isId(nodeId)) return <ProjectNotFound projectId={projectId} />;
  return <EditorLoader key={projectId} projectId={projectId} nodeId={nodeId} pageTitle={pageTitle} />;
}

function EditorLoader({ projectId, nodeId, pageTitle }: { projectId: string; nodeId: string; pageTitle?: string | undefined }) {
  const t = useT();
  const { structure, version, awaitingSync } = useProject(projectId);
  // The same copy while the node's fields stay the same: a change elsewhere in the tree leaves the screen below alone.
  const kept = useRef<BinderNodeData | undefined>(undefined);
  const node = useMemo(() => {
    const now = structure?.node(nodeId);
    if (now === undefined || kept.current === undefined || !sameNodeData(kept.current, now)) kept.current = now;
    return kept.current;
  }, [structure, version, nodeId]);
  if (structure === undefined) return <PendingScreen label={awaitingSync ? t('project.opening.shared') : undefined} />;
  if (structure === null) return <ProjectNotFound />;
  if (!node) return <ProjectNotFound projectId={projectId} />;
  return <EditorScreen projectId={projectId} structure={structure} node={node} pageTitle={pageTitle} />;
}

interface EditorScreenProps {
  projectId: string;
  structure: ProjectStructure;
  node: BinderNodeData;
  pageTitle?: string | undefined;
}

const sameMeta = (a: { title: string; language: string }, b: { title: string; language: string }) => a.title === b.title && a.language === b.language;
const sameCrumbs = (a: readonly { id: string; title: string }[], b: readonly { id: string; title: string }[]) =>
  a.length === b.length && a.every((up, index) => up.id === b[index]!.id && up.title === b[index]!.title);

const EditorScreen = memo(function EditorScreen({ projectId, structure, node, pageTitle }: EditorScreenProps) {
  const t = useT();
  const href = useHref();
  const user = useUser();
  const nodeId = node.id;

  // ----- data -----
  const [prefs] = usePreferences();
  const sync = useDisplaySync(projectId);
  const narrow = useMediaQuery('(max-width: 1199px)');
  const focusEditor = useRouterState({ select: (state) => state.location.state?.focusEditor === true });
  const display = useBinderDisplay(projectId, structure);
  const editable = useCanEditStructure(projectId);
  const actions = useBinderActions(projectId, structure, nodeId, editable);
  const session = useWritingSession(projectId, nodeId, structure);
  const docId = isTextNode(node) ? node.docId : null;
  const text = docId !== null;
  const trashed = useStructureValue(structure, (read) => inTrash(read, nodeId));
  const { collab, writer } = useSceneWiring(projectId, structure, nodeId, docId, { trashed, onLocalEdit: session.onLocalEdit });
  const unsent = useUnsentChanges(projectId);
  const [panel, setPanel] = useState<EditorPanel>(null);
  const conflicts = useConflicts(projectId);
  const nodeConflicts = useStructureValue(
    structure,
    (read) => (conflicts ?? []).filter((conflict) => conflictNodeId(read, conflict) === nodeId),
    sameItems,
  );
  // Split results, for screen readers.
  const [said, setSaid] = useState('');
  // The share dialog opens over the page without changing the address.
  const [sharing, setSharing] = useState(false);
  const openShare = useCallback(() => setSharing(true), []);

  const untitled = t('project.untitled.scene');
  const title = node.title.trim() || untitled;
  const meta = useStructureValue(structure, (read) => read.meta(), sameMeta);
  const chapter = useStructureValue(structure, (read) => chapterOf(read, nodeId)?.title);
  const chapterTitle = chapter !== undefined ? chapter.trim() || untitled : undefined;
  usePageTitle(pageTitle ?? t('project.editor.pageTitle', { title, project: meta.title }));
  // On a tablet or narrower the comments come into view in the inspector's sheet.
  const comments = useSceneComments(projectId, docId, {
    readOnly: trashed,
    nodeTitle: node.title.trim() || null,
    onShow: () => {
      if (narrow) setPanel('inspector');
    },
  });
  useOpenNode(projectId, structure, nodeId, display);

  // ----- the text -----
  const inManuscript = useStructureValue(structure, (read) => node.type === 'scene' && read.ancestors(nodeId)[0]?.type === 'manuscript');
  const manuscriptWords = useStructureValue(structure, (read) => read.manuscriptWords());

  const { moreItems, go, focusAddress } = useEditorMenu({ projectId, structure, node, text, trashed, editable, collab, actions, comments, openShare, say: setSaid });

  // ----- frame -----
  const ancestors = useStructureValue(structure, (read) => visibleAncestors(read, nodeId).map(({ id, title: named }) => ({ id, title: named })), sameCrumbs);
  const crumbs = useMemo<Crumb[]>(
    () => [...ancestors.map((up) => ({ label: up.title.trim() || untitled, path: nodePath(projectId, up.id) })), { label: title }],
    [ancestors, untitled, projectId, title],
  );
  const trail = useCrumbs(projectId, meta.title, crumbs);
  const rail = useProjectRail(projectId, 'write', false);
  const tabs = useTabNavigation(projectId);
  const closePanel = useCallback(() => setPanel(null), []);
  const openInspector = useCallback(() => setPanel('inspector'), []);
  const openBinder = useCallback(() => setPanel('binder'), []);

  const banners = editorBanners({
    projectId,
    structure,
    nodeId,
    docId,
    trashed,
    saveFailed: sync.saveFailed,
    offline: sync.offline,
    conflicts: nodeConflicts,
    unsent,
    textMode: collab.textMode,
    actions,
  });

  // The frame's pieces are kept while only the counts change: a count report redraws the status bar.
  const binder = useMemo(
    () => (
      <EditorBinder
        structure={structure}
        nodeId={nodeId}
        actions={actions}
        expanded={display.expanded}
        onExpandedChange={display.setExpanded}
        conflicts={conflicts}
      />
    ),
    [structure, nodeId, actions, display.expanded, display.setExpanded, conflicts],
  );
  const hasInspector = text && !trashed;
  const shellUser = useMemo(() => ({ name: user.name }), [user.name]);
  const top = useEditorTop({
    crumbs: trail.items,
    onCrumbNavigate: trail.navigate,
    sync: sync.display,
    syncDetail: sync.detail,
    people: collab.people,
    typing: collab.typing,
    binderOpen: display.open,
    onToggleBinder: display.toggle,
    inspectorButton: narrow && hasInspector,
    openInspector,
    writing: text && !trashed,
    openComments: comments.open,
    showComments: comments.showComments,
    go,
    focusAddress,
    onShare: openShare,
    moreItems,
  });
  const inspector = useEditorInspector({ shown: hasInspector, projectId, structure, node, docId, figures: session.figures, editable, comments });

  return (
    <div className={text && sync.offline ? 'om-root om-root--notice-over-text' : 'om-root'}>
      <AppShell
        current="write"
        sync={sync.display}
        user={shellUser}
        extraItems={rail.extraItems}
        hrefFor={rail.hrefFor}
        onNavigate={rail.onNavigate}
        onTabNavigate={tabs.onNavigate}
        binder={display.open ? binder : false}
        top={top}
        mobileTop={
          <EditorMobileTop
            title={title}
            chapter={chapterTitle}
            figures={text ? session.figures : null}
            backHref={href('/')}
            onBack={() => go('/')}
            sync={sync.display}
            syncDetail={sync.detail}
            onBinder={openBinder}
            onInspector={inspector ? openInspector : null}
            moreItems={moreItems}
          />
        }
        banner={
          banners.length > 0 ? (
            <div className="om-app-banner om-stack" style={{ gap: 8 }}>
              {banners}
            </div>
          ) : undefined
        }
        inspector={!narrow && inspector ? inspector : undefined}
        flush={text}
        footer={
          text ? (
            <>
              {/* The connection coming and going never moves the text under the caret. */}
              {sync.offline && (
                <div className="om-banner-float">
                  <OfflineBanner />
                </div>
              )}
              <EditorStatus
                figures={session.figures}
                manuscriptWords={manuscriptWords}
                storedWords={inManuscript ? node.words : null}
                dailyGoal={prefs.dailyGoal ?? undefined}
                sync={sync.display}
              />
            </>
          ) : undefined
        }
      >
        {text ? (
          <SceneWriter
            key={docId}
            projectId={projectId}
            docId={docId}
            language={meta.language}
            chapter={chapterTitle}
            title={title}
            prefs={prefs}
            autoFocus={focusEditor}
            readOnly={trashed}
            onCounts={session.onCounts}
            {...writer}
            {...comments.writer}
          />
        ) : (
          <ContainerView projectId={projectId} structure={structure} node={node} actions={actions} />
        )}
      </AppShell>
      {narrow && (
        <EditorSheets
          panel={panel}
          onClose={closePanel}
          projectTitle={meta.title}
          title={title}
          structure={structure}
          nodeId={nodeId}
          actions={actions}
          expanded={display.expanded}
          onExpandedChange={display.setExpanded}
          conflicts={conflicts}
          inspector={inspector}
        />
      )}
      {sharing && <ShareDialog projectId={projectId} title={meta.title} onClose={() => setSharing(false)} onLeft={() => go('/')} />}
      <p className="om-sr" aria-live="polite">
        {said}
      </p>
    </div>
  );
});
