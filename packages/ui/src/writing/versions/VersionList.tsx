import { useT } from '@ombrail/i18n/react';
import { Badge } from '../../base/display';
import { cx } from '../../utils';
import { useControllable } from '../controllable';
import type { Version } from './types';

export interface VersionItemProps {
  v: Version;
  selected?: boolean;
  onSelect?: (id: string) => void;
}

export function VersionItem({ v, selected = false, onSelect }: VersionItemProps) {
  const t = useT();
  const caption = [v.when, v.who, Number.isFinite(v.words) ? t('common.words', { n: v.words }) : '']
    .filter((part) => typeof part === 'string' && part !== '')
    .join(' · ');
  return (
    <button type="button" className={cx('om-version', selected && 'om-version--on')} aria-pressed={selected} onClick={() => onSelect?.(v.id)}>
      <span className="om-version-dot" aria-hidden="true" />
      <span className="om-version-body">
        <span className="om-version-title">
          {v.label}
          {v.current === true && <Badge tone="primary">{t('ui.versionItem.current')}</Badge>}
          {v.auto === true && <Badge>{t('ui.versionItem.auto')}</Badge>}
          {v.pending === true && <Badge tone="warning">{t('ui.versionItem.pending')}</Badge>}
        </span>
        {caption !== '' && <span className="om-caption om-muted">{caption}</span>}
      </span>
    </button>
  );
}

export interface VersionListProps {
  versions?: readonly Version[];
  /** Another name for `versions`. */
  items?: readonly Version[];
  selected?: string;
  defaultSelected?: string;
  onSelect?: (id: string) => void;
}

export function VersionList({ versions, items, selected, defaultSelected, onSelect }: VersionListProps) {
  const t = useT();
  // No id is empty, so '' selects nothing.
  const [current, setCurrent] = useControllable(selected, defaultSelected ?? '', onSelect);
  const list = versions ?? items ?? [];
  if (list.length === 0) return <p className="om-muted">{t('ui.versionList.empty')}</p>;
  return (
    <div className="om-versions" role="group" aria-label={t('ui.versionList.label')}>
      {list.map((v) => (
        <VersionItem key={v.id} v={v} selected={v.id === current} onSelect={setCurrent} />
      ))}
    </div>
  );
}
