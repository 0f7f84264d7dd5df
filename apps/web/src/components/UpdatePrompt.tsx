import { APP_NAME } from '@ombrail/i18n';
import { useT } from '@ombrail/i18n/react';
import { Toast } from '@ombrail/ui';
import { useEffect, useState, useSyncExternalStore } from 'react';

/** The web build's service-worker controller; the desktop program has none. */
export interface PwaController {
  subscribe(listener: () => void): () => void;
  getState(): { needRefresh: boolean; offlineReady: boolean };
  update(): Promise<void>;
  dismissUpdate(): void;
  dismissOfflineReady(): void;
}

const READY_MS = 8_000;
const NONE = { needRefresh: false, offlineReady: false };
const noController = { subscribe: () => () => undefined, getState: () => NONE };

export function UpdatePrompt({ controller }: { controller?: PwaController }) {
  const t = useT();
  const source = controller ?? noController;
  const state = useSyncExternalStore(source.subscribe, source.getState, source.getState);
  const [updating, setUpdating] = useState(false);

  useEffect(() => {
    if (!controller || !state.offlineReady || state.needRefresh) return;
    const timer = setTimeout(() => controller.dismissOfflineReady(), READY_MS);
    return () => clearTimeout(timer);
  }, [controller, state.offlineReady, state.needRefresh]);

  if (!controller) return null;
  const place = { position: 'fixed', right: 'var(--space-4)', bottom: 'var(--space-4)', zIndex: 'var(--z-toast)' } as const;
  if (state.needRefresh) {
    return (
      <div style={place}>
        <Toast
          title={t('offline.update.title')}
          actionLabel={t('offline.update.reload')}
          onAction={() => {
            if (updating) return;
            setUpdating(true);
            // A failed update allows a new try.
            controller.update().catch(() => setUpdating(false));
          }}
          onClose={() => controller.dismissUpdate()}
        >
          {t('offline.update.body')}
        </Toast>
      </div>
    );
  }
  if (state.offlineReady) {
    return (
      <div style={place}>
        <Toast tone="success" title={t('offline.ready.title')} onClose={() => controller.dismissOfflineReady()}>
          {t('offline.ready.body', { app: APP_NAME })}
        </Toast>
      </div>
    );
  }
  return null;
}
