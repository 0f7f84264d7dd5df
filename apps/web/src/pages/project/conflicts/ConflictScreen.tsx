// One conflict settled by the author: keep this device's version, the other
// device's, or a merged text. The sync controller applies the choice; the
// screen then moves on to the project's next open conflict, or leaves.
import type { ConflictChoice, ProjectStructure, StoredConflict } from '@ombrail/core';
import { useFormat, useT } from '@ombrail/i18n/react';
import { Alert, Button, Card, ConflictCompare, EmptyState, type ConflictVersion } from '@ombrail/ui';
import { Link, useNavigate } from '@tanstack/react-router';
import { useId, useRef, useState } from 'react';
import { useUser } from '../../../lib/session';
import { SETTINGS_PATHS } from '../../../lib/navigation';
import { useWorkspace } from '../../../lib/workspace';
import { usePageTitle } from '../../../lib/title';
import { conflictNodeId, conflictSide, isEditable, mergedContent, presentSide, sideText } from './conflict-model';
import { ConflictFrame } from './ConflictFrame';

export interface ConflictScreenProps {
  projectId: string;
  conflictId: string;
  structure: ProjectStructure;
  /** The structure's change counter. */
  version: number;
  /** The project's open conflicts. */
  conflicts: readonly StoredConflict[];
}

/** Mounted once per conflict id. */
export function ConflictScreen({ projectId, conflictId, structure, version, conflicts }: ConflictScreenProps) {
  const t = useT();
  const format = useFormat();
  const user = useUser();
  const { sync } = useWorkspace();
  const navigate = useNavigate();
  const mergedId = useId();
  // While it is being resolved the conflict leaves the list: it stays shown.
  const [resolving, setResolving] = useState<StoredConflict | null>(null);
  const [failed, setFailed] = useState(false);
  const latest = useRef(conflicts);
  latest.current = conflicts;
  const conflict = resolving ?? conflicts.find((item) => item.id === conflictId) ?? null;
  const local = conflict ? conflictSide(conflict.local) : null;
  const remote = conflict ? conflictSide(conflict.remote) : null;
  const model = conflict ? (presentSide(conflict.local) ?? conflictSide(conflict.remote)) : null;
  const [text, setText] = useState(() => sideText(model));
  const nodeId = conflict ? conflictNodeId(structure, conflict) : null;
  const node = nodeId === null ? undefined : structure.node(nodeId);
  const title = node ? node.title.trim() || t('project.untitled.scene') : structure.meta().title;
  usePageTitle(t('sync.conflict.pageTitle', { title }));
  const frame = { projectId, structure, version, conflicts, nodeId, nodeTitle: node ? title : null };

  const leave = () =>
    nodeId === null
      ? navigate({ to: '/p/$projectId', params: { projectId } })
      : navigate({ to: '/p/$projectId/n/$nodeId', params: { projectId, nodeId } });

  if (conflict === null) {
    return (
      <ConflictFrame {...frame}>
        <EmptyState
          icon="check"
          headingLevel={2}
          title={t('sync.conflict.goneTitle')}
          action={
            <Link to="/p/$projectId" params={{ projectId }} className="om-btn om-btn--primary">
              {t('sync.conflict.backToProject')}
            </Link>
          }
        >
          {t('sync.conflict.goneText')}
        </EmptyState>
      </ConflictFrame>
    );
  }

  const busy = resolving !== null;
  const resolve = async (choice: ConflictChoice) => {
    setResolving(conflict);
    setFailed(false);
    try {
      await sync.resolveConflict(conflict.id, choice);
    } catch {
      setResolving(null);
      setFailed(true);
      return;
    }
    // The page's list may not have been read again since an earlier one was
    // settled: the device's own list, read now, says what is still open.
    const open = await sync.conflicts().then(
      (all) => all.filter((item) => item.projectId === projectId),
      () => latest.current,
    );
    const next = open.find((item) => item.id !== conflict.id);
    if (next) await navigate({ to: '/p/$projectId/conflicts/$conflictId', params: { projectId, conflictId: next.id } });
    else await leave();
  };

  const when = t('sync.conflict.offlineWhen', { when: format.relative(conflict.createdAt) });
  const shown = (side: typeof local, deleted: string) => {
    const content = sideText(side);
    return content === '' ? <em className="om-muted">{t(deleted)}</em> : content;
  };
  const device = conflict.remoteDeviceName;
  const mine: ConflictVersion = { device: 'laptop', who: user.name, when, content: shown(local, 'sync.conflict.deleted') };
  const theirs: ConflictVersion = {
    device: 'smartphone',
    ...(device ? { label: t('sync.conflict.remoteOf', { device }) } : {}),
    who: device || t('sync.conflict.otherDevice'),
    when,
    content: shown(remote, 'sync.conflict.deletedRemote'),
  };
  const editable = isEditable(model);
  const index = conflicts.findIndex((item) => item.id === conflict.id);

  return (
    <ConflictFrame {...frame}>
      <div className="om-stack" style={{ gap: 16 }}>
        <Alert
          tone="warning"
          icon="git-merge"
          title={t(model?.kind === 'field' ? 'sync.conflict.alertFieldTitle' : 'sync.conflict.alertTitle')}
        >
          {t('sync.conflict.alertBody')}
        </Alert>
        {failed && <Alert tone="danger">{t('sync.conflict.failed')}</Alert>}
        <ConflictCompare
          local={mine}
          remote={theirs}
          busy={busy}
          onKeepLocal={() => void resolve('local')}
          onKeepRemote={() => void resolve('remote')}
        />
        <Card title={t('sync.conflict.merged')} sub={t('sync.conflict.mergedSub')} headingLevel={2}>
          {editable ? (
            <>
              <label className="om-sr" htmlFor={mergedId}>
                {t('sync.conflict.mergedLabel')}
              </label>
              <textarea
                id={mergedId}
                className="om-textarea om-merge om-serif"
                style={{ width: '100%', minHeight: 120, resize: 'vertical' }}
                value={text}
                onChange={(event) => setText(event.target.value)}
              />
            </>
          ) : (
            <p className="om-muted">{t('sync.conflict.mergedReadonly')}</p>
          )}
          <div className="om-row" style={{ gap: 8, justifyContent: 'flex-end', marginTop: 12 }}>
            <Button variant="ghost" disabled={busy} onClick={() => void leave()}>
              {t('sync.conflict.later')}
            </Button>
            <Button icon="check" loading={busy} disabled={busy || !editable} onClick={() => void resolve({ merged: mergedContent(model, text) })}>
              {t('sync.conflict.validate')}
            </Button>
          </div>
        </Card>
        <p className="om-caption om-muted">
          {t('sync.conflict.count', { index: index < 0 ? 1 : index + 1, total: Math.max(1, conflicts.length) })}
          {' · '}
          <Link to={SETTINGS_PATHS.sync}>{t('sync.conflict.changeStrategy')}</Link>
        </p>
      </div>
    </ConflictFrame>
  );
}
