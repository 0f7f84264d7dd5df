import type { Device } from '@ombrail/api-client';
import type { ConflictStrategy } from '@ombrail/core';
import { useFormat, useT } from '@ombrail/i18n/react';
import { Alert, Button, Card, ConflictStrategyPicker, DeviceRow, Meter, Select, SettingsRow, Switch, SyncIndicator } from '@ombrail/ui';
import { useEffect, useMemo, useState } from 'react';
import { FormAlert } from '../../lib/errors';
import { useSyncState } from '../../lib/hooks';
import { useWorkspace } from '../../lib/workspace';
import { byteSize } from '../../project/frame/sync-model';
import { useAccountDisplaySync } from '../../project/frame/useDisplaySync';
import { DeviceList, PLATFORM_ICONS, useDevices } from './devices';
import { SettingsFrame } from './SettingsFrame';

type Outcome = 'saved' | 'failed' | null;
type ForcedSync = 'idle' | 'busy' | 'done' | 'failed';
type Usage = { used: number; quota: number | null } | 'unknown' | 'loading';

const FREQUENCIES = ['every5', 'every15', 'every60', 'manual'] as const;

function useSizeText(): (bytes: number) => string {
  const t = useT();
  const format = useFormat();
  return (bytes) => {
    const { n, unit } = byteSize(bytes);
    return t(`sync.bytes.${unit}`, { n: format.number(n) });
  };
}

export function SettingsSyncPage() {
  const t = useT();
  return (
    <SettingsFrame current="sync" title={t('sync.settings.title')}>
      <StrategyCard />
      <OfflineCard />
      <DevicesCard />
      <AdvancedCard />
    </SettingsFrame>
  );
}

function StrategyCard() {
  const t = useT();
  const { sync } = useWorkspace();
  const state = useSyncState();
  // The account's strategy arrives with the first synchronisation: read it again at each change.
  const current = useMemo(() => sync.strategy(), [sync, state]);
  const [saving, setSaving] = useState<ConflictStrategy | null>(null);
  const [outcome, setOutcome] = useState<Outcome>(null);
  const choose = (strategy: ConflictStrategy) => {
    setSaving(strategy);
    setOutcome(null);
    sync.setStrategy(strategy).then(
      () => {
        setSaving(null);
        setOutcome('saved');
      },
      () => {
        setSaving(null);
        setOutcome('failed');
      },
    );
  };
  return (
    <Card>
      <div className="om-stack">
        {outcome === 'failed' && <Alert tone="danger">{t('sync.settings.strategyFailed')}</Alert>}
        <ConflictStrategyPicker value={saving ?? current} disabled={saving !== null} onChange={choose} />
        <span className="om-sr" role="status">
          {outcome === 'saved' ? t('sync.settings.strategySaved') : ''}
        </span>
      </div>
    </Card>
  );
}

/** The page's storage quota, when the browser reports one. */
async function storageQuota(): Promise<number | null> {
  try {
    const estimate = await navigator.storage?.estimate?.();
    return typeof estimate?.quota === 'number' && estimate.quota > 0 ? estimate.quota : null;
  } catch {
    // No estimate in this browser: the quota is not shown.
    return null;
  }
}

function OfflineCard() {
  const t = useT();
  const size = useSizeText();
  const { sync } = useWorkspace();
  const [usage, setUsage] = useState<Usage>('loading');
  useEffect(() => {
    let live = true;
    Promise.all([sync.usage(), storageQuota()]).then(
      ([used, quota]) => live && setUsage({ used, quota }),
      () => live && setUsage('unknown'),
    );
    return () => {
      live = false;
    };
  }, [sync]);
  let space;
  if (typeof usage !== 'object') space = <p className="om-small om-muted">{t('sync.settings.usageUnknown')}</p>;
  else if (usage.quota !== null)
    space = <Meter label={t('sync.settings.usage')} value={usage.used} max={usage.quota} display={t('sync.settings.usageOf', { used: size(usage.used), quota: size(usage.quota) })} />;
  else space = <SettingsRow title={t('sync.settings.usage')} description={size(usage.used)} />;
  return (
    <Card title={t('sync.settings.offlineTitle')} sub={t('sync.settings.offlineSub')}>
      <div className="om-stack">
        <SettingsRow title={t('sync.settings.allProjects')} description={t('sync.settings.allProjectsText')}>
          <Switch checked readOnly disabled aria-label={t('sync.settings.allProjects')} />
        </SettingsRow>
        {space}
      </div>
    </Card>
  );
}

function DevicesCard() {
  const t = useT();
  const format = useFormat();
  const size = useSizeText();
  const live = useAccountDisplaySync();
  const { devices, revoke, revokeErrors } = useDevices();
  const details = (device: Device) => {
    const platform = t(`sync.platform.${device.platform}`) + (device.app_version ? ` ${device.app_version}` : '');
    const synced = device.last_sync_at ? t('sync.settings.lastSync', { when: format.relative(Date.parse(device.last_sync_at)) }) : t('sync.settings.neverSynced');
    return `${platform} · ${synced}`;
  };
  const row = (device: Device) => (
      <DeviceRow
        key={device.id}
        icon={PLATFORM_ICONS[device.platform] ?? 'monitor'}
        name={device.name}
        meta={details(device)}
        current={device.current}
        state={device.current ? live.display : device.last_sync_at ? 'synced' : 'local'}
        storage={device.storage_bytes === null ? undefined : t('sync.settings.storage', { size: size(device.storage_bytes) })}
        onSignOut={() => revoke.mutate(device.id)}
      />
    );
  return (
    <Card title={t('sync.settings.devices')} sub={devices.data ? t('sync.settings.devicesCount', { n: devices.data.length }) : undefined}>
      <FormAlert message={revokeErrors.message} />
      <DeviceList devices={devices} errorTitle={t('sync.settings.devicesError')} retryLabel={t('sync.settings.retry')} row={row} />
    </Card>
  );
}

function AdvancedCard() {
  const t = useT();
  const format = useFormat();
  const { sync } = useWorkspace();
  const live = useAccountDisplaySync();
  const [forced, setForced] = useState<ForcedSync>('idle');
  const { lastSyncAt, pending } = live.state;
  const description = [
    lastSyncAt === null ? t('sync.settings.neverSyncedYet') : t('sync.settings.lastSyncAt', { when: format.relative(lastSyncAt) }),
    t('sync.settings.pending', { n: pending }),
    ...(live.offline ? [t('sync.settings.offlineDisabled')] : []),
  ].join(' ');
  const syncNow = () => {
    setForced('busy');
    sync.syncNow().then(
      () => setForced('done'),
      () => setForced('failed'),
    );
  };
  return (
    <Card title={t('sync.settings.advanced')}>
      <div className="om-stack">
        <SettingsRow title={t('sync.settings.frequency')} description={t('sync.settings.frequencyText')}>
          <Select
            size="sm"
            aria-label={t('sync.settings.frequencyLabel')}
            disabled
            value="every5"
            onChange={() => undefined}
            options={FREQUENCIES.map((choice) => ({ value: choice, label: t(`sync.settings.${choice}`) }))}
          />
        </SettingsRow>
        <SettingsRow title={t('sync.settings.force')} description={description}>
          <Button variant="secondary" size="sm" icon="refresh-cw" disabled={live.offline} loading={forced === 'busy'} onClick={syncNow}>
            {t('sync.settings.syncNow')}
          </Button>
        </SettingsRow>
        <SyncIndicator state={live.display} />
        {forced === 'failed' && <Alert tone="danger">{t('sync.settings.syncFailed')}</Alert>}
        <span className="om-sr" role="status">
          {forced === 'done' ? t('sync.settings.syncDone') : ''}
        </span>
      </div>
    </Card>
  );
}
