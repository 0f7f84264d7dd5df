import { useT } from '@ombrail/i18n/react';
import { Icon, OfflineBanner } from '@ombrail/ui';
import { useOnline } from '../lib/browser';

/**
 * Says the page works offline: when the system has no network, or when the
 * account was opened from this device's memory because the server did not
 * answer (`unreachable`), which the network state alone never shows.
 */
export function ConnectivityBanner({ pending, unreachable = false }: { pending?: number; unreachable?: boolean }) {
  const t = useT();
  const online = useOnline();
  if (online && !unreachable) return null;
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
