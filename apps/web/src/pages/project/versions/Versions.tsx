// The versions of a scene's or note's text: the history beside a word-by-word
// comparison of the chosen version with the current text, and the creation
// and restoring of versions.
import type { BinderNodeData, ProjectStructure } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Alert, Button, EmptyState, IconButton, Skeleton, VersionList } from '@ombrail/ui';
import { useRouter, useRouterState } from '@tanstack/react-router';
import { useState } from 'react';
import { PendingScreen } from '../../../components/screens';
import { useRole, useProject } from '../../../lib/hooks';
import { useUser } from '../../../lib/session';
import { usePageTitle } from '../../../lib/title';
import { isTextNode } from '../../../project/frame/model';
import { nodePath } from '../../../lib/addresses';
import { ProjectFrame } from '../../../project/frame/ProjectFrame';
import { ProjectNotFound } from '../../../project/frame/ProjectNotFound';
import { useDisplaySync } from '../../../project/frame/useDisplaySync';
import { useVersionCompare } from './useVersionCompare';
import { VersionComparison, type CompareMode } from './VersionComparison';
import { CreateVersionDialog, RestoreVersionDialog } from './VersionDialogs';

export interface VersionsPageProps {
  projectId: string;
  nodeId: string;
}

export function VersionsPage({ projectId, nodeId }: VersionsPageProps) {
  const { structure, version } = useProject(projectId);
  if (structure === undefined) return <PendingScreen />;
  if (structure === null) return <ProjectNotFound />;
  const node = structure.node(nodeId);
  if (!node) return <ProjectNotFound projectId={projectId} />;
  return <VersionsScreen key={nodeId} projectId={projectId} structure={structure} version={version} node={node} />;
}

interface ScreenProps {
  projectId: string;
  structure: ProjectStructure;
  version: number;
  node: BinderNodeData;
}

function VersionsScreen({ projectId, structure, version, node }: ScreenProps) {
  const t = useT();
  const router = useRouter();
  const title = node.title.trim() || t('project.untitled.scene');
  usePageTitle(t('sync.versions.pageTitle', { title }));
  const editor = nodePath(projectId, node.id);
  const frame = { projectId, structure, version, nodeId: node.id, page: t('sync.versions.title'), mobileTitle: t('sync.versions.title'), mobileSub: title };

  if (!isTextNode(node) || !node.docId) {
    return (
      <ProjectFrame {...frame}>
        <EmptyState
          icon="history"
          title={t('sync.versions.title')}
          headingLevel={2}
          action={
            <Button variant="secondary" onClick={() => void router.navigate({ to: editor })}>
              {t('sync.versions.backToEditor')}
            </Button>
          }
        >
          {t('sync.versions.noText')}
        </EmptyState>
      </ProjectFrame>
    );
  }
  return <TextVersions frame={frame} docId={node.docId} words={node.words} editor={editor} />;
}

interface TextVersionsProps {
  frame: Omit<Parameters<typeof ProjectFrame>[0], 'children'>;
  docId: string;
  words: number;
  /** The node's editor path. */
  editor: string;
}

function TextVersions({ frame, docId, words, editor }: TextVersionsProps) {
  const t = useT();
  const router = useRouter();
  const user = useUser();
  const { offline } = useDisplaySync(frame.projectId);
  // The inspector's choice arrives once, in the history entry that opened the page.
  const fromInspector = useRouterState({ select: (state) => (state.location.state as { versionId?: unknown } | undefined)?.versionId });
  const [initialVersionId] = useState(typeof fromInspector === 'string' ? fromInspector : undefined);
  const compare = useVersionCompare({ projectId: frame.projectId, docId, words, me: user.name, initialVersionId });
  const [mode, setMode] = useState<CompareMode>('inline');
  const [dialog, setDialog] = useState<'create' | 'restore' | null>(null);
  const [notice, setNotice] = useState('');
  // Versions are the project's to manage: a role that may not is offered neither a snapshot nor a restore.
  const role = useRole(frame.projectId);
  const manage = !role.loading && role.can('manage');

  const create = async (label: string | null) => {
    await compare.create(label);
    setDialog(null);
    setNotice(label === null ? t('sync.versions.createdUnnamed') : t('sync.versions.created', { label }));
  };
  const restore = async () => {
    await compare.restore();
    await router.navigate({ to: editor });
  };
  const openCreate = () => setDialog('create');
  const openRestore = () => setDialog('restore');

  return (
    <ProjectFrame
      {...frame}
      actions={
        manage && (
          <>
            <Button variant="secondary" icon="history" onClick={openCreate}>
              {t('sync.versions.create')}
            </Button>
            <Button icon="undo-2" disabled={!compare.canRestore} onClick={openRestore}>
              {t('sync.versions.restore')}
            </Button>
          </>
        )
      }
      mobileActions={
        manage && (
          <>
            <IconButton icon="history" label={t('sync.versions.create')} onClick={openCreate} />
            <IconButton icon="undo-2" label={t('sync.versions.restore')} disabled={!compare.canRestore} onClick={openRestore} />
          </>
        )
      }
    >
      <div className="om-versions-page">
        <section className="om-stack">
          <h2 className="om-h3">{t('sync.versions.history')}</h2>
          <p className="om-caption om-muted">{t('sync.versions.intro')}</p>
          {offline && (
            <Alert tone="info" icon="cloud-off">
              {t('sync.versions.offline')}
            </Alert>
          )}
          <p className="om-sr" role="status">
            {notice}
          </p>
          {compare.items === undefined ? (
            <div className="om-stack" aria-busy="true">
              <span className="om-sr" role="status">
                {t('common.loading')}
              </span>
              <Skeleton height={44} />
              <Skeleton height={44} />
            </div>
          ) : (
            <VersionList versions={compare.items} selected={compare.selectedId ?? ''} onSelect={compare.select} />
          )}
        </section>
        <section className="om-stack">
          <VersionComparison compare={compare} mode={mode} onModeChange={setMode} />
        </section>
      </div>
      {manage && dialog === 'create' && <CreateVersionDialog onCreate={create} onClose={() => setDialog(null)} />}
      {manage && dialog === 'restore' && compare.selected && (
        <RestoreVersionDialog label={compare.selected.label} when={compare.selected.when} onRestore={restore} onClose={() => setDialog(null)} />
      )}
    </ProjectFrame>
  );
}
