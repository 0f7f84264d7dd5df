import { isCodedError } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Toast, type IconName } from '@ombrail/ui';
import { useCallback, useEffect, useRef, useState } from 'react';
import { localStore } from '../lib/browser';
import { usePlatform, type Platform, type UpdateInfo } from '../lib/platform';
import { reportBackgroundError } from '../lib/local';
import { useCurrentUser } from '../lib/session';
// The application's router, as the route table registers it: this floor knows its routes, not the module that builds them.
import type { RegisteredRouter as AppRouter } from '@tanstack/react-router';
import {
  BACKUP_START_MS,
  BACKUP_TICK_MS,
  backupDue,
  followDeepLink,
  markUpdateChecked,
  runMenuCommand,
  updateCheckDue,
} from './actions';

export type BridgeToast =
  | { kind: 'backup-failed' | 'backup-no-folder' | 'backup-done' | 'up-to-date' | 'check-failed' | 'install-failed' | 'session-not-saved' | 'external-failed' }
  | { kind: 'update'; update: UpdateInfo }
  | { kind: 'installing'; percent: number | null };

type Kind = BridgeToast['kind'];

const TONES: Record<Kind, 'info' | 'success' | 'danger'> = {
  'backup-failed': 'danger',
  'backup-no-folder': 'info',
  'backup-done': 'success',
  'up-to-date': 'success',
  'check-failed': 'danger',
  update: 'info',
  installing: 'info',
  'install-failed': 'danger',
  'session-not-saved': 'danger',
  'external-failed': 'info',
};

const ICONS: Partial<Record<Kind, IconName>> = {
  'backup-no-folder': 'folder-open',
  update: 'download',
  installing: 'download',
  'session-not-saved': 'key-round',
  'external-failed': 'external-link',
};

const TEXTS: Record<Exclude<Kind, 'update' | 'installing'>, string> = {
  'backup-failed': 'desktop.toasts.backupFailed',
  'backup-no-folder': 'desktop.toasts.backupNoFolder',
  'backup-done': 'desktop.toasts.backupDone',
  'up-to-date': 'desktop.toasts.upToDate',
  'check-failed': 'desktop.toasts.checkFailed',
  'install-failed': 'desktop.toasts.installFailed',
  'session-not-saved': 'desktop.toasts.sessionNotSaved',
  'external-failed': 'desktop.toasts.externalFailed',
};

/**
 * Where a click on a link should go: `external` (https, mailto), `refused`
 * (plain http: neither the window nor the browser), or nothing (the page's
 * own origin, an unreadable address, any other scheme: left to the page).
 */
export function externalTarget(href: string, base: string): { url: string; action: 'external' | 'refused' } | null {
  let url: URL;
  try {
    url = new URL(href, base);
  } catch {
    // Not an address: there is nothing to open.
    return null;
  }
  if (url.origin === new URL(base).origin && url.protocol !== 'mailto:') return null;
  if (url.protocol === 'https:' || url.protocol === 'mailto:') return { url: url.href, action: 'external' };
  if (url.protocol === 'http:') return { url: url.href, action: 'refused' };
  return null;
}

/** The page's side of the shell: links, menu, backups, updates and the desktop's toasts. */
export function DesktopBridge({ router }: { router: AppRouter }) {
  const t = useT();
  const platform = usePlatform();
  const user = useCurrentUser();
  const userId = user?.id;
  const [toasts, setToasts] = useState<BridgeToast[]>([]);

  // One toast per kind: showing a kind again replaces it and moves it last.
  const show = useCallback((toast: BridgeToast) => setToasts((all) => [...all.filter((shown) => shown.kind !== toast.kind), toast]), []);
  const close = useCallback((kind: Kind) => setToasts((all) => all.filter((shown) => shown.kind !== kind)), []);

  const actions = useRef<ReturnType<typeof bridgeActions> | null>(null);
  actions.current ??= bridgeActions(platform, show, close);

  useEffect(() => platform.notices?.subscribe((notice) => show({ kind: notice })), [platform, show]);
  useEffect(() => platform.onDeepLink((link) => followDeepLink(router, link)), [platform, router]);

  useEffect(() => {
    const onClick = (event: MouseEvent) => {
      if (event.defaultPrevented) return;
      if (event.type === 'auxclick' && event.button !== 1) return;
      const anchor = (event.target as Element | null)?.closest?.('a[href]');
      if (!anchor) return;
      const target = externalTarget(anchor.getAttribute('href') ?? '', document.baseURI);
      if (!target) return;
      event.preventDefault();
      if (target.action === 'refused') show({ kind: 'external-failed' });
      else platform.openExternal(target.url).catch(() => show({ kind: 'external-failed' }));
    };
    document.addEventListener('click', onClick);
    document.addEventListener('auxclick', onClick);
    return () => {
      document.removeEventListener('click', onClick);
      document.removeEventListener('auxclick', onClick);
    };
  }, [platform, show]);

  useEffect(() => {
    const handlers = {
      backupNow: () => void actions.current!.backup(true),
      checkUpdates: () => void actions.current!.checkUpdates(true),
      help: () => void platform.openExternal(`${platform.publicOrigin}/aide`).catch(() => show({ kind: 'external-failed' })),
    };
    platform.menu?.install(t, (command) => runMenuCommand(router, command, handlers)).catch(reportBackgroundError);
  }, [platform, router, t, show]);

  useEffect(() => {
    if (updateCheckDue(localStore(), Date.now())) void actions.current!.checkUpdates(false);
  }, []);

  useEffect(() => {
    if (!platform.backup || userId === undefined) return;
    let timer = setTimeout(function tick() {
      void actions.current!.tick();
      timer = setTimeout(tick, BACKUP_TICK_MS);
    }, BACKUP_START_MS);
    return () => clearTimeout(timer);
  }, [platform, userId]);

  if (toasts.length === 0) return null;
  return (
    <div
      role="region"
      aria-label={t('desktop.toasts.region')}
      style={{
        position: 'fixed',
        top: 'var(--space-4)',
        right: 'var(--space-4)',
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'flex-end',
        gap: 'var(--space-2)',
        zIndex: 'var(--z-toast)',
        fontFamily: 'var(--font-sans)',
        pointerEvents: 'none',
      }}
    >
      {toasts.map((toast) => (
        <div key={toast.kind} style={{ pointerEvents: 'auto' }}>
          <Toast
            tone={TONES[toast.kind]}
            icon={ICONS[toast.kind]}
            onClose={toast.kind === 'installing' ? undefined : () => close(toast.kind)}
            {...(toast.kind === 'backup-failed' || toast.kind === 'backup-no-folder'
              ? {
                  actionLabel: t('desktop.toasts.openSettings'),
                  onAction: () => {
                    close(toast.kind);
                    void router.navigate({ to: '/settings/desktop' });
                  },
                }
              : toast.kind === 'update'
                ? { actionLabel: t('desktop.toasts.install'), onAction: () => void actions.current!.install() }
                : {})}
          >
            {toast.kind === 'update'
              ? t('desktop.toasts.update', { version: toast.update.version })
              : toast.kind === 'installing'
                ? toast.percent === null
                  ? t('desktop.toasts.installing')
                  : t('desktop.toasts.installingPercent', { percent: toast.percent })
                : t(TEXTS[toast.kind])}
          </Toast>
        </div>
      ))}
    </div>
  );
}

/** Backups and updates as the bridge runs them; every failure becomes a toast, nothing is thrown. */
export function bridgeActions(platform: Platform, show: (toast: BridgeToast) => void, close: (kind: Kind) => void) {
  async function backup(manual: boolean): Promise<void> {
    if (!platform.backup) return;
    try {
      await platform.backup.runNow();
      if (manual) show({ kind: 'backup-done' });
    } catch (error) {
      // No folder chosen yet is no failure of the backup: the writer is told where to choose one.
      show({ kind: isCodedError(error, 'backup_disabled') ? 'backup-no-folder' : 'backup-failed' });
    }
  }

  return {
    backup,
    async tick(now: () => number = Date.now): Promise<void> {
      if (!platform.backup) return;
      let due: boolean;
      try {
        const [config, last] = await Promise.all([platform.backup.getConfig(), platform.backup.lastRun()]);
        due = backupDue(config, last, now());
      } catch {
        show({ kind: 'backup-failed' });
        return;
      }
      if (due) await backup(false);
    },
    /** A failed manual check says so; the automatic one stays silent (no update). */
    async checkUpdates(manual: boolean): Promise<void> {
      if (!platform.updater) return;
      let update: UpdateInfo | null;
      try {
        update = await platform.updater.check({ reportFailure: manual });
      } catch {
        if (manual) show({ kind: 'check-failed' });
        return;
      } finally {
        markUpdateChecked(localStore(), Date.now());
      }
      if (update) show({ kind: 'update', update });
      else if (manual) show({ kind: 'up-to-date' });
    },
    async install(): Promise<void> {
      if (!platform.updater) return;
      show({ kind: 'installing', percent: null });
      close('update');
      try {
        await platform.updater.install((done, total) =>
          show({ kind: 'installing', percent: total ? Math.min(100, Math.round((done * 100) / total)) : null }),
        );
      } catch {
        close('installing');
        show({ kind: 'install-failed' });
      }
    },
  };
}
