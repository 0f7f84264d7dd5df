import { useT } from '@ombrail/i18n/react';
import { Alert } from '@ombrail/ui';

/** The local store refused a write: what is on screen may no longer be saved. */
export function SaveFailedNotice() {
  const t = useT();
  return (
    <Alert tone="danger" icon="circle-x">
      {t('project.editor.saveFailed')}
    </Alert>
  );
}
