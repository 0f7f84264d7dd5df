// The research page's messages, one at a time. The current one lives outside
// the page's components for the application's life, so a message shown just
// before a move between the page's two routes stays on screen.
import { useT } from '@ombrail/i18n/react';
import { Toast } from '@ombrail/ui';
import { useMemo, useSyncExternalStore } from 'react';
import { RESEARCH_TOAST_MS, type ResearchToast } from './model';

export interface ToastsController {
  current: ResearchToast | null;
  show(message: string, tone?: ResearchToast['tone'], action?: ResearchToast['action']): void;
  close(): void;
}

let current: ResearchToast | null = null;
let sequence = 0;
let timer: ReturnType<typeof setTimeout> | undefined;
const listeners = new Set<() => void>();

function set(next: ResearchToast | null): void {
  current = next;
  for (const listener of listeners) listener();
}

function show(message: string, tone: ResearchToast['tone'] = 'info', action?: ResearchToast['action']): void {
  clearTimeout(timer);
  sequence += 1;
  set({ id: sequence, message, tone, ...(action ? { action } : {}) });
  timer = setTimeout(() => set(null), RESEARCH_TOAST_MS);
}

function close(): void {
  clearTimeout(timer);
  set(null);
}

const subscribe = (listener: () => void) => {
  listeners.add(listener);
  return () => listeners.delete(listener);
};

export function useToasts(): ToastsController {
  const toast = useSyncExternalStore(subscribe, () => current, () => null);
  return useMemo(() => ({ current: toast, show, close }), [toast]);
}

export function ResearchToasts({ toasts }: { toasts: ToastsController }) {
  const t = useT();
  const toast = toasts.current;
  return (
    <div className="om-research-toasts" role="region" aria-label={t('research.toasts')}>
      {toast !== null && (
        // Keyed by its number: a new toast is drawn afresh.
        <Toast
          key={toast.id}
          tone={toast.tone}
          title={toast.message}
          actionLabel={toast.action?.label}
          onAction={
            toast.action
              ? () => {
                  toast.action!.run();
                  toasts.close();
                }
              : undefined
          }
          onClose={toasts.close}
        />
      )}
    </div>
  );
}
