import type { StoredConflict } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Alert } from '@ombrail/ui';
import { Link } from '@tanstack/react-router';

/** The editor's banner over a text with open conflicts; it leads to the first one. */
export function ConflictNotice({ projectId, conflicts }: { projectId: string; conflicts: readonly StoredConflict[] }) {
  const t = useT();
  const first = conflicts[0];
  if (first === undefined) return null;
  return (
    <Alert
      tone="warning"
      icon="git-merge"
      title={t('sync.editor.conflictTitle', { n: conflicts.length })}
      action={
        <Link to="/p/$projectId/conflicts/$conflictId" params={{ projectId, conflictId: first.id }} className="om-btn om-btn--secondary om-btn--sm">
          {t('sync.editor.resolve')}
        </Link>
      }
    >
      {t('sync.editor.conflictBody')}
    </Alert>
  );
}
