import { useT } from '@ombrail/i18n/react';
import { Icon, OfflineBanner } from '@ombrail/ui';
import { useOnline } from '../lib/browser';

export function ConnectivityBanner({ pending }: { pending?: number }) {
  const t = useT();
  const online = useOnline();
  if (online) return null;
  if (pending !== undefined) return <OfflineBanner pending={pending} />;
  return (
    <div className="om-offline" role="status">
      <Icon name="cloud-off" size={18} />
      <span>
        <strong>{t('ui.offlineBanner.title')}</strong> {t('offline.banner.saved')}
      </span>
    </div>
  );
}
