import { useT } from '@ombrail/i18n/react';
import { memo, useEffect, useId, useRef, type MouseEvent, type ReactNode } from 'react';
import { Icon } from '../Icon';
import type { IconName } from '../icons';
import type { SyncState } from '../types';
import { cx } from '../utils';
import { IconButton } from './actions';
import { useModalFocus } from './modal-focus';

export type AlertTone = 'info' | 'success' | 'warning' | 'danger' | 'brand';

const TONE_ICONS: Record<AlertTone, IconName> = {
  info: 'info',
  success: 'circle-check',
  warning: 'triangle-alert',
  danger: 'circle-x',
  brand: 'sparkles',
};

export interface AlertProps {
  tone?: AlertTone;
  title?: ReactNode;
  icon?: IconName;
  onClose?: () => void;
  action?: ReactNode;
  children?: ReactNode;
}

export function Alert({ tone = 'info', title, icon, onClose, action, children }: AlertProps) {
  const t = useT();
  return (
    <div className={cx('om-alert', `om-alert--${tone}`)} role={tone === 'danger' ? 'alert' : 'status'}>
      <span className="om-alert-icon">
        <Icon name={icon ?? TONE_ICONS[tone]} size={20} />
      </span>
      <div className="om-alert-body">
        {title !== undefined && <strong>{title}</strong>}
        {children !== undefined && <div>{children}</div>}
        {action}
      </div>
      {onClose !== undefined && <IconButton icon="x" size="sm" label={t('common.close')} onClick={onClose} />}
    </div>
  );
}

export interface ToastProps {
  tone?: 'info' | 'success' | 'danger';
  title?: ReactNode;
  actionLabel?: string;
  onAction?: () => void;
  /** Without it the toast has no close button (it leaves on its own). */
  onClose?: () => void;
  icon?: IconName;
  children?: ReactNode;
}

export function Toast({ tone = 'info', title, actionLabel, onAction, onClose, icon, children }: ToastProps) {
  const t = useT();
  return (
    <div className={cx('om-toast', `om-toast--${tone}`)} role="status">
      <span className="om-toast-ico">
        <Icon name={icon ?? TONE_ICONS[tone]} size={18} />
      </span>
      <div className="om-toast-body">
        {title !== undefined && <strong>{title}</strong>}
        {children !== undefined && <div>{children}</div>}
      </div>
      {actionLabel !== undefined && (
        <button type="button" className="om-toast-action" onClick={onAction}>
          {actionLabel}
        </button>
      )}
      {onClose !== undefined && (
        <button type="button" className="om-plain-btn" aria-label={t('common.close')} title={t('common.close')} onClick={onClose}>
          <Icon name="x" size={16} />
        </button>
      )}
    </div>
  );
}

/** While open with a closing function, Escape anywhere in the window closes. */
function useEscape(open: boolean, close: (() => void) | undefined): void {
  useEffect(() => {
    if (!open || close === undefined) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') close();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open, close]);
}

/** A click on the backdrop itself, not one that started inside the dialog. */
const onBackdrop = (close: (() => void) | undefined) => (event: MouseEvent<HTMLDivElement>) => {
  if (close !== undefined && event.target === event.currentTarget) close();
};

export interface ModalProps {
  open?: boolean;
  title: ReactNode;
  actions?: ReactNode;
  /** `false`: a choice the user must make; no close button, Escape or backdrop click. */
  onClose?: (() => void) | false;
  inline?: boolean;
  size?: 'md' | 'lg';
  children?: ReactNode;
}

export function Modal({ open = true, title, actions, onClose, inline = false, size = 'md', children }: ModalProps) {
  const t = useT();
  const titleId = useId();
  const close = typeof onClose === 'function' ? onClose : undefined;
  const dialog = useRef<HTMLDivElement>(null);
  useEscape(open, close);
  // A preview drawn in the flow is no modal: it leaves the keyboard alone.
  useModalFocus(open && !inline, dialog);
  if (!open) return null;
  return (
    <div className={cx('om-overlay', inline && 'om-overlay--inline')} onClick={onBackdrop(close)}>
      <div ref={dialog} tabIndex={-1} className={cx('om-modal', size === 'lg' && 'om-modal--lg')} role="dialog" aria-modal="true" aria-labelledby={titleId}>
        {close !== undefined && (
          <button type="button" className="om-plain-btn om-modal-close" aria-label={t('common.close')} title={t('common.close')} onClick={close}>
            <Icon name="x" size={20} />
          </button>
        )}
        <h2 id={titleId} className="om-modal-title">
          {title}
        </h2>
        <div className="om-modal-body">{children}</div>
        {actions !== undefined && <div className="om-modal-actions">{actions}</div>}
      </div>
    </div>
  );
}

export interface SheetProps {
  open?: boolean;
  title?: ReactNode;
  footer?: ReactNode;
  onClose?: () => void;
  inline?: boolean;
  children?: ReactNode;
}

/** The narrow screens' sheet that rises from the bottom edge in place of panels and dialogs. */
export function Sheet({ open = true, title, footer, onClose, inline = false, children }: SheetProps) {
  const t = useT();
  const dialog = useRef<HTMLDivElement>(null);
  useEscape(open, onClose);
  useModalFocus(open && !inline, dialog);
  if (!open) return null;
  return (
    <div className={cx('om-sheet-wrap', inline && 'om-sheet-wrap--inline')} onClick={onBackdrop(onClose)}>
      <div ref={dialog} tabIndex={-1} className="om-sheet" role="dialog" aria-modal="true" aria-label={typeof title === 'string' ? title : undefined}>
        <span className="om-sheet-grip" aria-hidden="true" />
        <div className="om-sheet-head">
          <div className="om-grow om-h4">{title}</div>
          {onClose !== undefined && <IconButton icon="x" size="sm" label={t('common.close')} onClick={onClose} />}
        </div>
        <div className="om-sheet-body">{children}</div>
        {footer !== undefined && <div className="om-sheet-foot">{footer}</div>}
      </div>
    </div>
  );
}

const SYNC_LOOK: Record<SyncState, { icon: IconName; tone: string }> = {
  synced: { icon: 'cloud', tone: 'success' },
  syncing: { icon: 'refresh-cw', tone: 'info' },
  offline: { icon: 'cloud-off', tone: 'warning' },
  conflict: { icon: 'git-merge', tone: 'warning' },
  error: { icon: 'circle-x', tone: 'danger' },
  vault: { icon: 'lock', tone: 'neutral' },
  local: { icon: 'monitor', tone: 'neutral' },
};

export interface SyncIndicatorProps {
  state?: SyncState;
  detail?: string | undefined;
  compact?: boolean;
}

/** Kept while its state stays: the bars that hold it redraw with each count the writer types. */
export const SyncIndicator = memo(function SyncIndicator({ state = 'synced', detail, compact = false }: SyncIndicatorProps) {
  const t = useT();
  const known: SyncState = Object.hasOwn(SYNC_LOOK, state) ? state : 'synced';
  const look = SYNC_LOOK[known];
  const word = t(`ui.sync.${known}`);
  const hasDetail = detail !== undefined && detail !== '';
  return (
    <span
      className={cx('om-sync', `om-sync--${look.tone}`, compact && 'om-sync--compact')}
      role="status"
      title={hasDetail ? detail : word}
    >
      <Icon name={look.icon} size={16} className={known === 'syncing' ? 'om-spin' : undefined} />
      <span className={compact ? 'om-sr' : undefined}>
        {word}
        {hasDetail && ` · ${detail}`}
      </span>
    </span>
  );
});
