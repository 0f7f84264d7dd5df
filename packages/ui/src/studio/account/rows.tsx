import { useT } from '@ombrail/i18n/react';
import type { ReactNode } from 'react';
import { IconButton } from '../../base/actions';
import { Badge } from '../../base/display';
import { SyncIndicator } from '../../base/feedback';
import { Icon } from '../../Icon';
import type { IconName } from '../../icons';
import type { SyncState } from '../../types';

export interface SettingsRowProps {
  title: ReactNode;
  description?: ReactNode;
  icon?: IconName;
  /** The control. */
  children?: ReactNode;
}

export function SettingsRow({ title, description, icon, children }: SettingsRowProps) {
  return (
    <div className="om-srow">
      {icon !== undefined && (
        <span className="om-srow-ico">
          <Icon name={icon} size={18} />
        </span>
      )}
      <div className="om-srow-text">
        <strong>{title}</strong>
        {description !== undefined && description !== null && description !== '' && <span className="om-small om-muted">{description}</span>}
      </div>
      {children !== undefined && children !== null && <div className="om-srow-ctl">{children}</div>}
    </div>
  );
}

export interface DeviceRowProps {
  icon?: IconName;
  name?: string;
  meta?: string;
  state?: SyncState;
  /** This device: marked, and it cannot be signed out from here. */
  current?: boolean;
  storage?: string;
  onSignOut?: () => void;
}

export function DeviceRow({ icon = 'laptop', name = '', meta, state = 'synced', current = false, storage, onSignOut }: DeviceRowProps) {
  const t = useT();
  const caption = [meta, storage].filter((part) => part !== undefined && part !== '').join(' · ');
  return (
    <div className="om-device">
      <span className="om-device-ico">
        <Icon name={icon} size={20} />
      </span>
      <div className="om-device-body">
        <div className="om-device-name">
          <strong>{name}</strong>
          {current && <Badge tone="primary">{t('ui.deviceRow.current')}</Badge>}
        </div>
        {caption !== '' && <div className="om-caption om-muted">{caption}</div>}
      </div>
      <SyncIndicator state={state} />
      {!current && <IconButton icon="log-out" size="sm" label={t('ui.deviceRow.signOut', { name })} onClick={() => onSignOut?.()} />}
    </div>
  );
}

// No count: the outbox holds internal updates, a number that means nothing to a writer.
export function OfflineBanner() {
  const t = useT();
  return (
    <div className="om-offline" role="status">
      <Icon name="cloud-off" size={18} />
      <span>
        <strong>{t('ui.offlineBanner.title')}</strong> {t('ui.offlineBanner.body')}
      </span>
    </div>
  );
}
