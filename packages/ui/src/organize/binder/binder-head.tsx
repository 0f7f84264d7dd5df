import { useT } from '@ombrail/i18n/react';
import type { ReactNode } from 'react';
import { IconButton } from '../../base/actions';
import type { MenuEntry } from '../../base/navigation';
import { MenuButton } from '../MenuButton';

export interface BinderHeadProps {
  project: string | undefined;
  words: number | undefined;
  actions: ReactNode;
  /** An empty list: nothing may be added here (a role that only reads). */
  addItems: readonly MenuEntry[] | undefined;
  onAdd: (() => void) | undefined;
}

/** The binder's head: the project, its words, its actions and the add button or menu. */
export function BinderHead({ project, words, actions, addItems, onAdd }: BinderHeadProps) {
  const t = useT();
  return (
    <div className="om-binder-head">
      <div className="om-grow">
        {project !== undefined && <div className="om-binder-project">{project}</div>}
        {words !== undefined && <div className="om-caption om-muted">{t('common.words', { n: words })}</div>}
      </div>
      <div style={{ display: 'flex', flexWrap: 'nowrap', gap: 2 }}>
        {actions}
        {addItems !== undefined ? (
          addItems.length > 0 && <MenuButton icon="plus" label={t('ui.binder.add')} items={addItems} align="end" />
        ) : (
          <IconButton icon="plus" label={t('ui.binder.add')} size="sm" onClick={onAdd} />
        )}
      </div>
    </div>
  );
}
