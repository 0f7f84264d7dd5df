import { useT } from '@ombrail/i18n/react';
import { Alert } from '@ombrail/ui';
import { usePlatform } from '../../lib/platform';
import { BackupCard } from './BackupCard';
import { ShortcutsCard, UpdatesCard } from './desktop-cards';
import { SettingsFrame } from './SettingsFrame';

export function SettingsDesktopPage() {
  const t = useT();
  const platform = usePlatform();
  return (
    <SettingsFrame current="desktop" title={t('desktop.settings.title')}>
      {platform.kind !== 'desktop' || platform.os === 'web' ? (
        <Alert tone="info">{t('desktop.settings.notDesktop')}</Alert>
      ) : (
        <>
          {platform.backup && <BackupCard backup={platform.backup} />}
          {platform.updater && <UpdatesCard updater={platform.updater} version={platform.appVersion} />}
          <ShortcutsCard os={platform.os} />
        </>
      )}
    </SettingsFrame>
  );
}
