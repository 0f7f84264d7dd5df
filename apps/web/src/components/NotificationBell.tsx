// The top bars' bell: the unread count, and under it a panel with the
// notifications list, whose module loads on the first opening only. On the
// mobile top bar it goes to the notifications screen instead.
import { useT } from '@ombrail/i18n/react';
import { NotificationBell as BellButton, useFloating } from '@ombrail/ui';
import { useRouter } from '@tanstack/react-router';
import { lazy, Suspense, useEffect, useId, useRef, useState } from 'react';
import { useUnreadCount } from '../lib/hooks';

const NotificationsPanel = lazy(() => import('./notifications/NotificationsPanel').then((module) => ({ default: module.NotificationsPanel })));

export function NotificationBell({ compact = false }: { compact?: boolean }) {
  const t = useT();
  const unread = useUnreadCount();
  const router = useRouter({ warn: false });
  const [open, setOpen] = useState(false);
  const panelId = useId();
  const wrap = useRef<HTMLDivElement>(null);
  // The wrapper is the bell's own box: the panel hangs under it, against its end edge.
  const panel = useFloating<HTMLDivElement>(wrap, open, { placement: 'bottom-end', gap: 6, strategy: 'absolute' });

  useEffect(() => {
    if (!open) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      setOpen(false);
      wrap.current?.querySelector<HTMLButtonElement>('button.om-bell')?.focus();
    };
    const onPress = (event: PointerEvent) => {
      if (wrap.current && !wrap.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('keydown', onKey);
    document.addEventListener('pointerdown', onPress);
    return () => {
      document.removeEventListener('keydown', onKey);
      document.removeEventListener('pointerdown', onPress);
    };
  }, [open]);

  const click = () => {
    if (compact) void router?.navigate({ to: '/notifications' });
    else setOpen((was) => !was);
  };

  return (
    <div className="om-bell-wrap" ref={wrap}>
      <BellButton unread={unread} size={compact ? 'md' : 'sm'} expanded={compact ? undefined : open} controls={compact ? undefined : panelId} onClick={click} />
      {open && (
        <div ref={panel.ref} id={panelId} role="dialog" aria-label={t('notifications.title')} className="om-menu om-bell-panel" style={panel.style}>
          <Suspense fallback={<p className="om-small om-muted">{t('notifications.loading')}</p>}>
            <NotificationsPanel onClose={() => setOpen(false)} />
          </Suspense>
        </div>
      )}
    </div>
  );
}
