import { useT } from '@ombrail/i18n/react';
import { Alert, DiffView, Segmented, Skeleton } from '@ombrail/ui';
import { CURRENT, type VersionCompare } from './useVersionCompare';

export type CompareMode = 'inline' | 'side';

export interface VersionComparisonProps {
  compare: VersionCompare;
  mode: CompareMode;
  onModeChange: (mode: CompareMode) => void;
}

/** The comparison column: a hint, a failure, a wait, or the selected version beside the current text. */
export function VersionComparison({ compare, mode, onModeChange }: VersionComparisonProps) {
  const t = useT();
  const { selectedId, selected, preview, diff } = compare;
  if (selectedId === CURRENT) {
    return <p className="om-muted">{t(compare.hasVersions ? 'sync.versions.selectHint' : 'sync.versions.inspectorEmpty')}</p>;
  }
  if (preview.status === 'failed') return <Alert tone="danger">{t('sync.versions.previewFailed')}</Alert>;
  if (diff === undefined) {
    return (
      <div className="om-stack" aria-busy="true">
        <span className="om-sr" role="status">
          {t('sync.versions.loading')}
        </span>
        <Skeleton height={16} />
        <Skeleton height={16} width="60%" />
      </div>
    );
  }
  return (
    <>
      <Segmented
        label={t('sync.versions.compareMode')}
        value={mode}
        onChange={(id) => onModeChange(id as CompareMode)}
        items={[
          { id: 'inline', label: t('sync.versions.inline') },
          { id: 'side', label: t('sync.versions.side') },
        ]}
      />
      <DiffView
        left={selected ? `${selected.label} · ${selected.when}` : undefined}
        mode={mode}
        blocks={diff.blocks}
        added={diff.added}
        removed={diff.removed}
      />
    </>
  );
}
