// The editor page: the binder, the open text (or the container view), the
// status bar and the banners above the text. Typing redraws the status bar
// and the counts only: the binder and the writer receive stable props. A
// change of the structure redraws the binder, and the rest of the screen only
// when something it shows changed.
import { isId, type BinderNodeData, type ProjectStructure } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import {
  Alert,
  AppShell,
  Button,
  EditorStatusBar,
  IconButton,
  MenuButton,
  MobileTopBar,
  OfflineBanner,
  ProjectTopBar,
  Sheet,
  SyncIndicator,
  type MenuEntry,
} from '@ombrail/ui';
import { useRouter, useRouterState } from '@tanstack/react-router';
import { memo, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { NotificationBell } from '../../../components/NotificationBell';
import { PendingScreen } from '../../../components/screens';
import { useCanEditStructure, useUnsentChanges, usePreferences, useProject, useConflicts } from '../../../lib/hooks';
import { useHref, useTabNavigation } from '../../../lib/navigation';
import { useUser } from '../../../lib/session';
import { usePageTitle } from '../../../lib/title';
import { useWorkspace } from '../../../lib/workspace';
import { ConflictNotice, conflictNodeId } from '../conflicts';
import { CommentsButton } from '../comments/CommentsPane';
import { ContainerView } from './ContainerView';
import { EditorBinder } from './EditorBinder';
import { ModeNotice, TypingNote, UnsentNotice } from '../writing/EditorCollab';
import { LinkedEntities, NodeInspector, SceneNotes } from '../inspector';
import { InspectorVersions } from '../versions/InspectorVersions';
import { addableAt, canRestore, chapterOf, inTrash, insertionPoint, isTextNode, visibleAncestors } from '../../../project/frame/model';
import { activityPath, focusPath, nodePath, reviewPath, versionsPath } from '../../../lib/addresses';
import { useBinderDisplay, useCrumbs, useProjectRail, type Crumb } from '../../../project/frame/ProjectFrame';
import { ProjectNotFound } from '../../../project/frame/ProjectNotFound';
import { ShareDialog } from '../../../components/share/ShareDialog';
import { SaveFailedNotice } from '../../../project/frame/SaveFailedNotice';
import { useSceneOps } from '../../../project/scene-ops';
import { SceneWriter } from '../writing/SceneWriter';
import { useMediaQuery } from '../../../project/frame/stored-state';
import { useSceneComments } from '../comments/useSceneComments';
import { useBinderActions, type BinderActions } from '../../../project/binder/useBinderActions';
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

type Panel = 'binder' | 'inspector' | null;

const EditorScreen = memo(function EditorScreen({ projectId, structure, node, pageTitle }: EditorScreenProps) {
  const t = useT();
  const router = useRouter();
  const href = useHref();
  const user = useUser();
  const workspace = useWorkspace();
  const nodeId = node.id;

  // ----- data -----
  const [prefs] = usePreferences();
  const sync = useDisplaySync(projectId);
  const narrow = useMediaQuery('(max-width: 1199px)');
  const focusEditor = useRouterState({ select: (state) => (state.location.state as { focusEditor?: unknown } | undefined)?.focusEditor === true });
  const display = useBinderDisplay(projectId, structure);
  const editable = useCanEditStructure(projectId);
  const actions = useBinderActions(projectId, structure, nodeId, editable);
  const session = useWritingSession(projectId, nodeId, structure);
  const docId = isTextNode(node) ? node.docId : null;
  const text = docId !== null;
  const trashed = useStructureValue(structure, (read) => inTrash(read, nodeId));
  const { collab, writer } = useSceneWiring(projectId, structure, nodeId, docId, { trashed, onLocalEdit: session.onLocalEdit });
  const unsent = useUnsentChanges(projectId);
  const { role } = collab;
  const [panel, setPanel] = useState<Panel>(null);
  const conflicts = useConflicts(projectId);
  const nodeConflicts = useStructureValue(
    structure,
    (read) => (conflicts ?? []).filter((conflict) => conflictNodeId(read, conflict) === nodeId),
    sameItems,
  );
  const sceneOps = useSceneOps();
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
  const { editorRef, showComments } = comments;

  // ----- effects of opening a node -----
  useEffect(() => {
    // It only feeds the library's resume card.
    workspace.touchProject(projectId, nodeId).catch(() => undefined);
  }, [workspace, projectId, nodeId]);

  // The open item is made visible once; a branch the writer closes afterwards
  // stays closed until another item is opened. Nothing is stored unless a
  // branch had to be opened.
  const revealed = useRef<string | null>(null);
  const expandedNow = useRef(display.expanded);
  expandedNow.current = display.expanded;
  const { setExpanded } = display;
  useEffect(() => {
    if (revealed.current === nodeId) return;
    revealed.current = nodeId;
    const shown = expandedNow.current;
    const missing = structure.ancestors(nodeId).map((up) => up.id).filter((id) => !shown.includes(id));
    if (missing.length > 0) setExpanded([...shown, ...missing]);
  }, [structure, nodeId, setExpanded]);

  // ----- the text -----
  const inManuscript = useStructureValue(structure, (read) => node.type === 'scene' && read.ancestors(nodeId)[0]?.type === 'manuscript');
  const manuscriptWords = useStructureValue(structure, (read) => read.manuscriptWords());
  // The structure receives a scene's words at rest; the total follows the typing.
  const bookTotal = manuscriptWords + (inManuscript ? session.counts.scene - node.words : 0);
  const today = (session.today?.words ?? 0) + session.pending;
  const goal = session.today?.goal ?? prefs.dailyGoal ?? undefined;

  // ----- actions -----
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
      setSaid(t('plan.split.tooEarly'));
      return;
    }
    sceneOps.splitSceneAt(projectId, nodeId, index).then(
      (created) => {
        setSaid(t('plan.split.done', { title: structure.node(created)?.title.trim() || untitled }));
        actions.open(created, true);
      },
      () => setSaid(t('plan.split.failed')),
    );
  }, [t, sceneOps, projectId, nodeId, structure, untitled, actions]);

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

  const banners = [
    sync.saveFailed && <SaveFailedNotice key="save" />,
    // Above a text, the offline notice floats over the foot of the page instead (see the footer).
    sync.offline && !text && <OfflineBanner key="offline" />,
    nodeConflicts.length > 0 && <ConflictNotice key="conflict" projectId={projectId} conflicts={nodeConflicts} />,
    text && unsent.docNames.includes(`doc:${docId}`) && <UnsentNotice key="unsent" unsent={unsent} docName={`doc:${docId}`} />,
    text && !trashed && collab.textMode !== null && collab.textMode !== 'direct' && <ModeNotice key="mode" mode={collab.textMode} />,
    trashed && <TrashNotice key="trash" structure={structure} nodeId={nodeId} actions={actions} />,
  ].filter(Boolean);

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
  const top = useMemo(
    () => (
      <ProjectTopBar
        crumbs={trail.items}
        sync={sync.display}
        syncDetail={sync.detail}
        people={collab.people}
        binderOpen={display.open}
        onToggleBinder={display.toggle}
        onCrumbNavigate={trail.navigate}
        actions={
          <>
            {narrow && hasInspector && (
              <IconButton icon="sliders-horizontal" size="sm" label={t('project.editor.inspector')} onClick={() => setPanel('inspector')} />
            )}
            {text && !trashed && <CommentsButton open={comments.open} onClick={() => showComments()} />}
            {text && !trashed && <IconButton icon="maximize-2" size="sm" label={t('project.editor.focus')} onClick={() => go(focusAddress)} />}
            <TypingNote names={collab.typing} />
            <NotificationBell />
            <Button variant="secondary" size="sm" icon="user-plus" className="om-hide-md" onClick={openShare}>
              {t('share.action')}
            </Button>
            {moreItems.length > 0 && <MenuButton icon="more-vertical" label={t('project.editor.more')} items={moreItems} align="end" size="sm" />}
          </>
        }
      />
    ),
    [trail, sync.display, sync.detail, collab.people, collab.typing, display.open, display.toggle, narrow, hasInspector, text, trashed, t, go, focusAddress, moreItems, comments.open, showComments, openShare],
  );

  // Kept between redraws that change nothing it shows: its date formatting and fields are not per key.
  // The live count shows only in the goal gauge: without a goal, typing leaves the fields alone.
  const inspectorWords = node.wordGoal !== null && node.wordGoal > 0 ? session.counts.scene : node.words;
  const { inspector: inspectorRequest, onTabChange, pane } = comments;
  const inspector = useMemo(
    () =>
      hasInspector ? (
        <NodeInspector
          key={`${nodeId}:${inspectorRequest.counter}`}
          structure={structure}
          node={node}
          words={inspectorWords}
          metaExtra={<LinkedEntities projectId={projectId} structure={structure} nodeId={nodeId} onLink={() => editorRef.current?.insertMention()} />}
          notes={<SceneNotes structure={structure} nodeId={nodeId} readOnly={!editable} />}
          tab={inspectorRequest.tab}
          onTabChange={onTabChange}
          versions={docId ? <InspectorVersions projectId={projectId} nodeId={nodeId} docId={docId} /> : undefined}
          comments={pane}
          readOnly={!editable}
        />
      ) : null,
    [hasInspector, nodeId, inspectorRequest, structure, node, inspectorWords, projectId, editorRef, onTabChange, docId, pane, editable],
  );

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
          <MobileTopBar
            title={title}
            sub={[chapterTitle, text ? t('common.words', { n: session.counts.scene }) : undefined].filter(Boolean).join(' · ') || undefined}
            backHref={href('/')}
            onBack={() => go('/')}
            actions={
              <>
                <SyncIndicator state={sync.display} detail={sync.detail} compact />
                <NotificationBell compact />
                <IconButton icon="list-tree" label={t('project.editor.binder')} onClick={() => setPanel('binder')} />
                {inspector && <IconButton icon="sliders-horizontal" label={t('project.editor.inspector')} onClick={() => setPanel('inspector')} />}
                {moreItems.length > 0 && <MenuButton icon="more-vertical" label={t('project.editor.more')} items={moreItems} align="end" size="md" />}
              </>
            }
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
              <EditorStatusBar
                wordsScene={session.counts.scene}
                selection={session.counts.selection}
                wordsTotal={bookTotal}
                today={today}
                goal={goal}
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
      {narrow && panel === 'binder' && (
        <Sheet
          title={meta.title}
          onClose={closePanel}
          footer={
            <>
              {actions.addItems.length > 0 && <MenuButton icon="plus" label={t('ui.binder.add')} items={actions.addItems} />}
              {actions.nodeItems.length > 0 && <MenuButton icon="more-horizontal" label={t('project.binder.nodeActions')} items={actions.nodeItems} />}
            </>
          }
        >
          <div className="om-mbinder">
            <EditorBinder
              structure={structure}
              nodeId={nodeId}
              actions={actions}
              expanded={display.expanded}
              onExpandedChange={display.setExpanded}
              header={false}
              onSelected={closePanel}
              conflicts={conflicts}
            />
          </div>
        </Sheet>
      )}
      {narrow && panel === 'inspector' && inspector && (
        <Sheet title={title} onClose={closePanel}>
          {inspector}
        </Sheet>
      )}
      {sharing && <ShareDialog projectId={projectId} title={meta.title} onClose={() => setSharing(false)} onLeft={() => go('/')} />}
      <p className="om-sr" aria-live="polite">
        {said}
      </p>
    </div>
  );
});

/** A trashed item: restored from here when it lies directly in the trash, else with its folder. */
function TrashNotice({ structure, nodeId, actions }: { structure: ProjectStructure; nodeId: string; actions: BinderActions }) {
  const t = useT();
  const restorable = useStructureValue(structure, (read) => canRestore(read, nodeId));
  if (!restorable) {
    return (
      <Alert tone="warning" icon="trash-2">
        {t('project.editor.inTrashParent')}
      </Alert>
    );
  }
  return (
    <Alert
      tone="warning"
      icon="trash-2"
      action={
        actions.editable ? (
          <Button variant="secondary" size="sm" icon="undo-2" onClick={() => actions.restore(nodeId)}>
            {t('project.binder.restore')}
          </Button>
        ) : undefined
      }
    >
      {t('project.editor.inTrash')}
    </Alert>
  );
}
