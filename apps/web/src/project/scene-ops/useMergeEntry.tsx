// The binder's merge: an entry of the node menu once two manuscript scenes
// or more are picked, and the dialog that confirms it.
import type { ProjectStructure } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Button, Modal, type MenuEntry } from '@ombrail/ui';
import { useMemo, useState, type ReactElement } from 'react';
import { useOptionalWorkspace } from '../../lib/workspace';
import { mergeableScenes } from '../frame/model';
import { mergeScenes } from './scene-ops';

export interface MergeEntry {
  /** The merge entry, or none when fewer than two scenes are picked (or no workspace holds the texts). */
  items: MenuEntry[];
  dialog: ReactElement | null;
  /** The last merge's message for screen readers. */
  message: string;
}

/**
 * `picked` is the binder's selection; after a merge the selection is cleared
 * and the kept scene opened, after a failure the selection stays.
 */
export function useMergeEntry(
  projectId: string,
  structure: ProjectStructure,
  version: number,
  picked: readonly string[],
  onMerged: (keptId: string) => void,
): MergeEntry {
  const t = useT();
  const workspace = useOptionalWorkspace();
  const [asking, setAsking] = useState(false);
  const [message, setMessage] = useState('');
  const scenes = useMemo(() => mergeableScenes(structure, picked), [structure, version, picked]);
  const n = scenes.length;
  const untitled = t('project.untitled.scene');
  const items = useMemo<MenuEntry[]>(
    () => (n >= 2 && workspace ? [{ icon: 'git-merge', label: t('plan.merge.action', { n }), onSelect: () => setAsking(true) }] : []),
    [t, n, workspace],
  );

  const confirm = () => {
    setAsking(false);
    if (!workspace) return;
    const ids = scenes.map((scene) => scene.id);
    mergeScenes(workspace, projectId, ids).then(
      (keptId) => {
        const title = structure.node(keptId)?.title.trim() || untitled;
        setMessage(t('plan.merge.done', { n: ids.length, title }));
        onMerged(keptId);
      },
      () => setMessage(t('plan.merge.failed')),
    );
  };

  const dialog =
    asking && n >= 2 ? (
      <Modal
        title={t('plan.merge.title', { n })}
        onClose={() => setAsking(false)}
        actions={
          <>
            <Button variant="ghost" onClick={() => setAsking(false)}>
              {t('plan.merge.cancel')}
            </Button>
            <Button icon="git-merge" onClick={confirm}>
              {t('plan.merge.confirm')}
            </Button>
          </>
        }
      >
        <p>{t('plan.merge.body', { n, title: scenes[0]!.title.trim() || untitled })}</p>
      </Modal>
    ) : null;

  return { items, dialog, message };
}
