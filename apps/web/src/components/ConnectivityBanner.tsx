import { OfflineBanner } from '@ombrail/ui';
import { useOnline } from '../lib/browser';

/**
 * Says the page works offline: when the system has no network, or when the
 * account was opened from this device's memory because the server did not
 * answer (`unreachable`), which the network state alone never shows.
 */
export function ConnectivityBanner({ unreachable = false }: { unreachable?: boolean }) {
  const online = useOnline();
  if (online && !unreachable) return null;
  return <OfflineBanner />;
}
