import { useT } from '@ombrail/i18n/react';
import { Button } from '../../base/actions';
import { Icon } from '../../Icon';
import { cx } from '../../utils';
import type { ConflictVersion } from './types';

export interface ConflictCompareProps {
  local?: ConflictVersion;
  remote?: ConflictVersion;
  onKeepLocal?: () => void;
  onKeepRemote?: () => void;
  /** With it, a manual merge button shows. */
  onMerge?: () => void;
  /** A resolution is running: every choice is disabled. */
  busy?: boolean;
}

function Column({ version, mine, busy, onKeep }: { version: ConflictVersion; mine: boolean; busy: boolean; onKeep?: () => void }) {
  const t = useT();
  const byline = [version.who, version.when].filter((part) => typeof part === 'string' && part !== '').join(' · ');
  return (
    <section className={cx('om-conflict-col', mine && 'om-conflict-col--mine')}>
      <div className="om-conflict-head">
        <Icon name={version.device ?? (mine ? 'laptop' : 'smartphone')} size={20} />
        <div className="om-grow">
          <strong>{version.label ?? t(mine ? 'ui.conflictCompare.mine' : 'ui.conflictCompare.theirs')}</strong>
          {byline !== '' && <div className="om-caption om-muted">{byline}</div>}
        </div>
      </div>
      <div className="om-conflict-text">{version.content}</div>
      <Button variant={mine ? 'primary' : 'secondary'} size="sm" block disabled={busy} onClick={() => onKeep?.()}>
        {t(mine ? 'ui.conflictCompare.keepMine' : 'ui.conflictCompare.keepTheirs')}
      </Button>
    </section>
  );
}

export function ConflictCompare({ local, remote, onKeepLocal, onKeepRemote, onMerge, busy = false }: ConflictCompareProps) {
  const t = useT();
  if (local === undefined && remote === undefined) return <p className="om-muted">{t('ui.conflictCompare.empty')}</p>;
  return (
    <div className="om-conflict" aria-busy={busy || undefined}>
      {local !== undefined && <Column version={local} mine busy={busy} onKeep={onKeepLocal} />}
      {remote !== undefined && <Column version={remote} mine={false} busy={busy} onKeep={onKeepRemote} />}
      {onMerge !== undefined && (
        <div className="om-conflict-merge">
          <Button variant="ghost" size="sm" icon="git-merge" disabled={busy} onClick={() => onMerge?.()}>
            {t('ui.conflictCompare.merge')}
          </Button>
        </div>
      )}
    </div>
  );
}
