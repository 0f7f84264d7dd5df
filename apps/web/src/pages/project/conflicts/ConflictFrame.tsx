import type { ProjectStructure, StoredConflict } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import type { ReactNode } from 'react';

export interface ConflictFrameProps {
  projectId: string;
  structure: ProjectStructure;
  conflicts: readonly StoredConflict[];
  /** The conflict's node, current in the binder; none: the manuscript root. */
  nodeId: string | null;
  nodeTitle: string | null;
  children?: ReactNode;
}

/** The page around a conflict. */
export function ConflictFrame({ children }: ConflictFrameProps) {
  const t = useT();
  return (
    <main className="om-root">
      <div className="om-page" style={{ maxWidth: 960, margin: '0 auto', padding: 24 }}>
        <h1>{t('sync.conflict.title')}</h1>
        {children}
      </div>
    </main>
  );
}
