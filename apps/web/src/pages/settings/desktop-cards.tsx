import { useT } from '@ombrail/i18n/react';
import { Alert, Button, Card, Kbd, Progress, SettingsRow, acceleratorKeys, useKeyNames } from '@ombrail/ui';
import { useMutation } from '@tanstack/react-query';
import { useState } from 'react';
import { SHORTCUTS, type DesktopOs, type Updater } from '../../lib/platform';

/** Downloaded share as a whole percentage; 0 while the size is unknown. */
export function installPercent(done: number, total: number | null): number {
  if (total === null || !(total > 0)) return 0;
  return Math.min(100, Math.round((done * 100) / total));
}

export function UpdatesCard({ updater, version }: { updater: Updater; version: string }) {
  const t = useT();
  const [percent, setPercent] = useState(0);
  // The writer asked: a server that cannot be reached is said, not taken for "up to date".
  const check = useMutation({ mutationFn: () => updater.check({ reportFailure: true }) });
  const install = useMutation({
    mutationFn: () => {
      setPercent(0);
      return updater.install((done, total) => setPercent(installPercent(done, total)));
    },
  });
  const update = check.data ?? null;
  return (
    <Card title={t('desktop.settings.updates.title')}>
      <div className="om-stack">
        <SettingsRow title={t('desktop.settings.updates.current')} description={version}>
          <Button variant="secondary" size="sm" icon="refresh-cw" loading={check.isPending} disabled={install.isPending} onClick={() => check.mutate()}>
            {t('desktop.settings.updates.check')}
          </Button>
        </SettingsRow>
        {check.isError && <Alert tone="danger">{t('desktop.settings.updates.checkFailed')}</Alert>}
        {check.isSuccess && update === null && (
          <p className="om-small om-muted" role="status">
            {t('desktop.settings.updates.upToDate')}
          </p>
        )}
        {update !== null && (
          <SettingsRow title={t('desktop.settings.updates.available', { version: update.version })} description={update.notes ?? undefined}>
            <Button variant="primary" size="sm" icon="download" loading={install.isPending} onClick={() => install.mutate()}>
              {t('desktop.settings.updates.install')}
            </Button>
          </SettingsRow>
        )}
        {install.isPending && <Progress value={percent} max={100} label={t('desktop.settings.updates.progress')} />}
        {install.isError && <Alert tone="danger">{t('desktop.settings.updates.installFailed')}</Alert>}
      </div>
    </Card>
  );
}

export function ShortcutsCard({ os }: { os: DesktopOs }) {
  const t = useT();
  const names = useKeyNames();
  return (
    <Card title={t('desktop.settings.shortcuts.title')}>
      <ul className="om-stack" style={{ gap: 8, listStyle: 'none', margin: 0, padding: 0 }}>
        {SHORTCUTS.map(({ label, accelerator }) => (
          <li key={label} className="om-row" style={{ justifyContent: 'space-between', gap: 12 }}>
            <span>{t(label).replace(/…$/, '')}</span>
            <span className="om-row" style={{ gap: 4 }}>
              {acceleratorKeys(accelerator, os, names).map((keyName, index) => (
                <Kbd key={index}>{keyName}</Kbd>
              ))}
            </span>
          </li>
        ))}
      </ul>
    </Card>
  );
}
