import type { ProjectStructure, StoredConflict, TextMode } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Alert, Button, OfflineBanner } from '@ombrail/ui';
import type { ReactNode } from 'react';
import type { UnsentChanges } from '../../../lib/collab';
import type { BinderActions } from '../../../project/binder/useBinderActions';
import { canRestore } from '../../../project/frame/model';
import { SaveFailedNotice } from '../../../project/frame/SaveFailedNotice';
import { useStructureValue } from '../../../project/frame/structure-hooks';
import { ConflictNotice } from '../conflicts';
import { ModeNotice, UnsentNotice } from '../writing/EditorCollab';

export interface EditorBannersOptions {
  projectId: string;
  structure: ProjectStructure;
  nodeId: string;
  /** The open text's document, null for a container. */
  docId: string | null;
  trashed: boolean;
  saveFailed: boolean;
  offline: boolean;
  conflicts: StoredConflict[];
  unsent: UnsentChanges;
  textMode: TextMode | null;
  actions: BinderActions;
}

/** The notices above the open node, in the order they show; empty when all is well. */
export function editorBanners({ projectId, structure, nodeId, docId, trashed, saveFailed, offline, conflicts, unsent, textMode, actions }: EditorBannersOptions): ReactNode[] {
  const text = docId !== null;
  return [
    saveFailed && <SaveFailedNotice key="save" />,
    // Above a text, the offline notice floats over the foot of the page instead (see the footer).
    offline && !text && <OfflineBanner key="offline" />,
    conflicts.length > 0 && <ConflictNotice key="conflict" projectId={projectId} conflicts={conflicts} />,
    text && unsent.docNames.includes(`doc:${docId}`) && <UnsentNotice key="unsent" unsent={unsent} docName={`doc:${docId}`} />,
    text && !trashed && textMode !== null && textMode !== 'direct' && <ModeNotice key="mode" mode={textMode} />,
    trashed && <TrashNotice key="trash" structure={structure} nodeId={nodeId} actions={actions} />,
  ].filter(Boolean);
}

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
