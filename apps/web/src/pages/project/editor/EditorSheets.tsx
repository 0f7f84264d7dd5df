import type { ProjectStructure, StoredConflict } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { MenuButton, Sheet } from '@ombrail/ui';
import type { ReactNode } from 'react';
import type { BinderActions } from '../../../project/binder/useBinderActions';
import { EditorBinder } from './EditorBinder';

export type EditorPanel = 'binder' | 'inspector' | null;

export interface EditorSheetsProps {
  panel: EditorPanel;
  onClose: () => void;
  projectTitle: string;
  title: string;
  structure: ProjectStructure;
  nodeId: string;
  actions: BinderActions;
  expanded: string[];
  onExpandedChange: (ids: string[]) => void;
  conflicts: StoredConflict[] | undefined;
  inspector: ReactNode;
}

/** On a narrow window the binder and the inspector open in sheets over the text. */
export function EditorSheets({ panel, onClose, projectTitle, title, structure, nodeId, actions, expanded, onExpandedChange, conflicts, inspector }: EditorSheetsProps) {
  const t = useT();
  if (panel === 'binder') {
    return (
      <Sheet
        title={projectTitle}
        onClose={onClose}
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
            expanded={expanded}
            onExpandedChange={onExpandedChange}
            header={false}
            onSelected={onClose}
            conflicts={conflicts}
          />
        </div>
      </Sheet>
    );
  }
  if (panel === 'inspector' && inspector) {
    return (
      <Sheet title={title} onClose={onClose}>
        {inspector}
      </Sheet>
    );
  }
  return null;
}
