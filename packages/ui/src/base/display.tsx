import { useFormat, useT } from '@ombrail/i18n/react';
import { useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { Icon } from '../Icon';
import type { IconName } from '../icons';
import type { LabelIndex, Person, PresenceColor, Status } from '../types';
import { cx, initialsOf } from '../utils';
import { RuledMotif } from './brand';
import { useFloating } from './floating';

export type BadgeTone = 'neutral' | 'primary' | 'accent' | 'success' | 'warning' | 'danger' | 'info' | 'solid';

export interface BadgeProps {
  tone?: BadgeTone;
  dot?: boolean;
  icon?: IconName;
  className?: string;
  children?: ReactNode;
}

export function Badge({ tone = 'neutral', dot = false, icon, className, children }: BadgeProps) {
  return (
    <span className={cx('om-badge', tone !== 'neutral' && `om-badge--${tone}`, className)}>
      {dot && <span className="om-badge-dot" aria-hidden="true" />}
      {icon !== undefined && <Icon name={icon} size={14} strokeWidth={2} />}
      {children}
    </span>
  );
}

/** A scene status: a dot whose shape tells the status as well as its colour, and the word. */
export function StatusDot({ status = 'draft', label = true }: { status?: Status; label?: boolean }) {
  const t = useT();
  return (
    <span className={cx('om-status', `om-status--${status}`)}>
      <span className="om-dot" aria-hidden="true" />
      <span className={label ? undefined : 'om-sr'}>{t(`ui.status.${status}`)}</span>
    </span>
  );
}

export function LabelBar({ label = 1 }: { label?: LabelIndex }) {
  return <span className="om-labelbar" aria-hidden="true" style={{ background: `var(--label-${label})` }} />;
}

export interface ChipProps {
  selected?: boolean;
  defaultSelected?: boolean;
  onToggle?: (selected: boolean) => void;
  onRemove?: () => void;
  icon?: IconName;
  children?: ReactNode;
}

export function Chip({ selected, defaultSelected = false, onToggle, onRemove, icon, children }: ChipProps) {
  const t = useT();
  const [own, setOwn] = useState(defaultSelected);
  if (onRemove !== undefined) {
    return (
      <span className="om-chip">
        {icon !== undefined && <Icon name={icon} size={16} />}
        {children}
        <button type="button" className="om-chip-x" aria-label={t('ui.chip.remove')} onClick={onRemove}>
          <Icon name="x" size={14} />
        </button>
      </span>
    );
  }
  const on = selected ?? own;
  return (
    <button
      type="button"
      className="om-chip"
      aria-pressed={on}
      onClick={() => {
        setOwn(!on);
        onToggle?.(!on);
      }}
    >
      {icon !== undefined && <Icon name={icon} size={16} />}
      {children}
    </button>
  );
}

export interface AvatarProps {
  name: string;
  size?: number;
  color?: PresenceColor;
  online?: boolean;
  ring?: boolean;
  /** Inside a link or button that is already named: hidden, drawn by the sheet. */
  decorative?: boolean;
}

export function Avatar({ name, size = 36, color, online = false, ring = false, decorative = false }: AvatarProps) {
  const initials = initialsOf(name);
  const style: CSSProperties = { width: size, height: size, fontSize: Math.round(size * 0.38) };
  if (color !== undefined) {
    style.background = `var(--${color})`;
    style.color = 'var(--on-primary)';
    if (ring) style.boxShadow = `0 0 0 2px var(--surface), 0 0 0 6px var(--${color})`;
  }
  const dot = online && <span className="om-avatar-online" aria-hidden="true" />;
  if (decorative) {
    return (
      <span className="om-avatar" style={style} aria-hidden="true" data-initials={initials}>
        {dot}
      </span>
    );
  }
  return (
    <span className="om-avatar" style={style} role="img" aria-label={name} title={name}>
      <span aria-hidden="true">{initials}</span>
      {dot}
    </span>
  );
}

export function AvatarStack({ people, size = 28, max = 3 }: { people: readonly Person[]; size?: number; max?: number }) {
  const t = useT();
  const shown = people.slice(0, Math.max(0, max));
  const others = people.length - shown.length;
  return (
    <div className="om-avstack" role="group" aria-label={t('ui.avatarStack.label', { n: people.length })}>
      {shown.map((person, index) => (
        <Avatar key={index} name={person.name} size={size} color={person.color} online={person.online} />
      ))}
      {others > 0 && (
        <span className="om-avatar om-avatar--more" style={{ width: size, height: size, fontSize: Math.round(size * 0.38) }}>
          +{others}
        </span>
      )}
    </div>
  );
}

export interface CardProps {
  title?: ReactNode;
  sub?: ReactNode;
  action?: ReactNode;
  tight?: boolean;
  headingLevel?: 2 | 3 | 4;
  className?: string;
  style?: CSSProperties;
  children?: ReactNode;
}

export function Card({ title, sub, action, tight = false, headingLevel = 3, className, style, children }: CardProps) {
  const Heading = `h${headingLevel}` as 'h2' | 'h3' | 'h4';
  const hasTitle = title !== undefined && title !== null && title !== '';
  return (
    <section className={cx('om-card', tight && 'om-card--tight', className)} style={style}>
      {(hasTitle || action !== undefined) && (
        <div className="om-card-head">
          <div className="om-grow">
            {hasTitle && <Heading className="om-card-title">{title}</Heading>}
            {sub !== undefined && <p className="om-card-sub">{sub}</p>}
          </div>
          {action}
        </div>
      )}
      {children}
    </section>
  );
}

export function Divider({ children }: { children?: ReactNode }) {
  if (children === undefined || children === null || children === '') return <hr className="om-hr" />;
  return (
    <div className="om-divider" role="separator">
      <span>{children}</span>
    </div>
  );
}

export interface SkeletonProps {
  width?: number | string;
  height?: number | string;
  radius?: number | string;
  circle?: boolean;
  style?: CSSProperties;
}

export function Skeleton({ width = '100%', height = 14, radius, circle = false, style }: SkeletonProps) {
  const box: CSSProperties = circle
    ? { width: height, height, borderRadius: '50%' }
    : { width, height, ...(radius !== undefined && { borderRadius: radius }) };
  return <span className="om-skel" aria-hidden="true" style={{ ...box, ...style }} />;
}

export interface EmptyStateProps {
  icon?: IconName;
  title: ReactNode;
  headingLevel?: 1 | 2 | 3 | 4;
  children?: ReactNode;
  action?: ReactNode;
}

export function EmptyState({ icon = 'feather', title, headingLevel = 3, children, action }: EmptyStateProps) {
  const Heading = `h${headingLevel}` as 'h1' | 'h2' | 'h3' | 'h4';
  return (
    <div className="om-empty">
      <div className="om-empty-art" aria-hidden="true">
        <RuledMotif lines={3} />
        <span className="om-empty-ico">
          <Icon name={icon} size={30} strokeWidth={1.5} />
        </span>
      </div>
      <Heading className="om-empty-title">{title}</Heading>
      {children !== undefined && <p className="om-muted">{children}</p>}
      {action !== undefined && <div className="om-row om-empty-actions">{action}</div>}
    </div>
  );
}

/**
 * The children with a bubble that the style sheet shows while the pointer is
 * over them, or always when `open`. The bubble is kept placed while hidden
 * too: above the children, below them when the window has no room above, and
 * moved along to stay whole in the window, so it shows at its place at once.
 */
export function Tooltip({ label, open = false, children }: { label: ReactNode; open?: boolean; children?: ReactNode }) {
  const anchor = useRef<HTMLSpanElement>(null);
  const bubble = useFloating<HTMLSpanElement>(anchor, true, { placement: 'top', gap: 6, strategy: 'absolute' });
  return (
    <span ref={anchor} className={cx('om-tip', open && 'om-tip--open')}>
      {children}
      <span ref={bubble.ref} className="om-tip-bubble" role="tooltip" style={bubble.style}>
        {label}
      </span>
    </span>
  );
}

export interface ProgressProps {
  value?: number;
  max?: number;
  label?: string;
  tone?: 'accent' | 'success' | 'warning';
  size?: 'sm' | 'md';
}

/** The filled share of a bar, from 0 to 1: empty when there is nothing to fill. */
export function fillShare(value: number, max: number): number {
  if (!(max > 0) || !(value > 0)) return 0;
  return Math.min(1, value / max);
}

export function Progress({ value = 0, max = 100, label, tone = 'accent', size = 'sm' }: ProgressProps) {
  return (
    <div
      className={cx('om-progress', `om-progress--${tone}`, size === 'sm' && 'om-progress--sm')}
      role="progressbar"
      aria-valuenow={value}
      aria-valuemin={0}
      aria-valuemax={max}
      aria-label={label}
    >
      <span style={{ width: `${fillShare(value, max) * 100}%` }} />
    </div>
  );
}

export interface GoalRingProps {
  value?: number;
  goal?: number;
  size?: number;
  label?: string;
  showText?: boolean;
}

export function GoalRing({ value = 0, goal = 1000, size = 64, label, showText = true }: GoalRingProps) {
  const t = useT();
  const format = useFormat();
  const share = fillShare(value, goal);
  const radius = (size - 8) / 2;
  const circumference = 2 * Math.PI * radius;
  const centre = size / 2;
  return (
    <div
      className="om-ring"
      role="img"
      aria-label={t('ui.goalRing.aria', {
        label: label ?? t('ui.goalRing.label'),
        value: format.number(value),
        goal: format.number(goal),
      })}
      style={{ width: size, height: size }}
    >
      <svg width={size} height={size} viewBox={`0 0 ${size} ${size}`} aria-hidden="true">
        <circle className="om-ring-track" cx={centre} cy={centre} r={radius} fill="none" />
        <circle
          className="om-ring-val"
          cx={centre}
          cy={centre}
          r={radius}
          fill="none"
          strokeDasharray={`${circumference * share} ${circumference}`}
          transform={`rotate(-90 ${centre} ${centre})`}
        />
      </svg>
      {showText && (
        <span className="om-ring-text" aria-hidden="true">
          {Math.round(share * 100)}
          <small>%</small>
        </span>
      )}
    </div>
  );
}
