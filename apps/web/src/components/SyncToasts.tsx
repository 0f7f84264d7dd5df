// What sync did that the writer should hear of: merges, the most recent side
// kept, conflicts to resolve, projects no longer online, refusals. One toast
// per key, renewed by a later notice of the same key.
import { useT } from '@ombrail/i18n/react';
import { Toast, type IconName } from '@ombrail/ui';
import { Link } from '@tanstack/react-router';
import { useEffect, useRef, useState, type CSSProperties } from 'react';
import { syncReason, type SyncNotice, type SyncReason } from '../lib/sync';
import { useWorkspace } from '../lib/workspace';

export const MAX_TOASTS = 3;

export type ToastItem =
  | { type: 'merged'; key: string; deviceName: string | null }
  | { type: 'lww'; key: string }
  | { type: 'conflict'; key: string; projectId: string; conflictIds: string[] }
  | { type: 'orphaned'; key: string }
  | { type: 'error'; key: string; message: SyncReason };

export const TOAST_MS: Record<ToastItem['type'], number> = { merged: 6000, lww: 10_000, conflict: 20_000, orphaned: 12_000, error: 10_000 };

/** The toast a notice makes given those shown, or null for a notice the writer need not hear of. */
export function toastFor(notice: SyncNotice, shown: readonly ToastItem[]): ToastItem | null {
  switch (notice.type) {
    case 'merged':
      return { type: 'merged', key: `merged:${notice.deviceName ?? ''}`, deviceName: notice.deviceName };
    case 'lww':
      return { type: 'lww', key: `lww:${notice.projectId}` };
    case 'project-orphaned':
      return { type: 'orphaned', key: `orphaned:${notice.projectId}` };
    case 'error': {
      const message = syncReason(notice.code);
      return { type: 'error', key: `error:${message}`, message };
    }
    case 'conflict': {
      const key = `conflict:${notice.projectId}`;
      const previous = shown.find((item) => item.key === key);
      const ids = previous?.type === 'conflict' ? [...previous.conflictIds] : [];
      for (const id of notice.conflictIds) if (!ids.includes(id)) ids.push(id);
      return ids.length === 0 ? null : { type: 'conflict', key, projectId: notice.projectId, conflictIds: ids };
    }
    default:
      return null;
  }
}

/** The newest last; the oldest leaves first. */
export function withToast(shown: readonly ToastItem[], item: ToastItem): ToastItem[] {
  return [...shown.filter((other) => other.key !== item.key), item].slice(-MAX_TOASTS);
}

export function SyncToasts() {
  const { notices } = useWorkspace();
  const [items, setItems] = useState<ToastItem[]>([]);
  // The closing function lives beside the effect's own list of shown toasts.
  const dismiss = useRef<(key: string) => void>(() => undefined);

  useEffect(() => {
    const timers = new Map<string, ReturnType<typeof setTimeout>>();
    let shown: ToastItem[] = [];
    const update = (next: ToastItem[]) => {
      shown = next;
      setItems(next);
    };
    const stop = notices.subscribe((notice) => {
      // A listener must not throw: the channel does not catch it.
      try {
        const item = toastFor(notice, shown);
        if (!item) return;
        update(withToast(shown, item));
        clearTimeout(timers.get(item.key));
        timers.set(
          item.key,
          setTimeout(() => {
            timers.delete(item.key);
            update(shown.filter((other) => other.key !== item.key));
          }, TOAST_MS[item.type]),
        );
      } catch (error) {
        console.error(error);
      }
    });
    dismiss.current = (key) => update(shown.filter((other) => other.key !== key));
    return () => {
      stop();
      for (const timer of timers.values()) clearTimeout(timer);
      update([]);
    };
  }, [notices]);

  if (items.length === 0) return null;
  return <ToastRegion items={items} onClose={(key) => dismiss.current(key)} />;
}

const TOAST_LOOK: Record<ToastItem['type'], { tone: 'info' | 'success' | 'danger'; icon: IconName }> = {
  merged: { tone: 'success', icon: 'git-merge' },
  lww: { tone: 'info', icon: 'refresh-cw' },
  conflict: { tone: 'danger', icon: 'triangle-alert' },
  orphaned: { tone: 'info', icon: 'cloud-off' },
  error: { tone: 'info', icon: 'circle-alert' },
};

// Fixed at the bottom, above other layers; only the toasts themselves catch the pointer.
const REGION_STYLE: CSSProperties = {
  position: 'fixed',
  insetInline: 'var(--space-4)',
  bottom: 'var(--space-4)',
  zIndex: 'var(--z-toast)' as unknown as number,
  fontFamily: 'var(--font-sans)',
  display: 'flex',
  flexDirection: 'column',
  alignItems: 'flex-end',
  gap: 'var(--space-2)',
  pointerEvents: 'none',
};
const TOAST_STYLE: CSSProperties = { pointerEvents: 'auto' };

function ToastRegion({ items, onClose }: { items: ToastItem[]; onClose: (key: string) => void }) {
  const t = useT();
  return (
    <div role="region" aria-label={t('session.toasts.region')} style={REGION_STYLE}>
      {items.map((item) => {
        const look = TOAST_LOOK[item.type];
        return (
          <div key={item.key} style={TOAST_STYLE}>
            <Toast tone={look.tone} icon={look.icon} onClose={() => onClose(item.key)}>
              <ToastText item={item} onFollow={() => onClose(item.key)} />
            </Toast>
          </div>
        );
      })}
    </div>
  );
}

function ToastText({ item, onFollow }: { item: ToastItem; onFollow: () => void }) {
  const t = useT();
  switch (item.type) {
    case 'merged':
      return <>{item.deviceName ? t('session.toasts.merged', { device: item.deviceName }) : t('session.toasts.mergedUnknown')}</>;
    case 'lww':
      return <>{t('session.toasts.lww')}</>;
    case 'orphaned':
      return <>{t('session.toasts.orphaned')}</>;
    case 'error':
      return <>{t(`session.toasts.${item.message}`)}</>;
    case 'conflict':
      return (
        <>
          {t('session.toasts.conflict', { count: item.conflictIds.length })}{' '}
          <Link to="/p/$projectId/conflicts/$conflictId" params={{ projectId: item.projectId, conflictId: item.conflictIds[0]! }} onClick={onFollow}>
            {t('session.toasts.resolve')}
          </Link>
        </>
      );
  }
}
