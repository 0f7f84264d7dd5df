// Words for collaboration values, shared by the share dialog and the journal.
import { useHasMessage, useT } from '@ombrail/i18n/react';
import { useCallback } from 'react';

/** A role's label; a role the catalogue does not know is shown as it came. */
export function useRoleLabel(): (role: string) => string {
  const t = useT();
  const has = useHasMessage();
  return useCallback((role: string) => (has(`share.roles.${role}`) ? t(`share.roles.${role}`) : role), [t, has]);
}
