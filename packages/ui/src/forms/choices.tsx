import { useRef, type InputHTMLAttributes, type KeyboardEvent, type ReactNode } from 'react';
import { Icon } from '../Icon';
import type { IconName } from '../icons';
import { cx } from '../utils';
import { useControllable } from './state';

export interface CheckProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'type'> {
  label?: ReactNode;
  description?: ReactNode;
}

function Check({ type, asSwitch = false, label, description, className, ...native }: CheckProps & { type: 'checkbox' | 'radio'; asSwitch?: boolean }) {
  return (
    <label className={cx('om-check', className)}>
      <input {...native} type={type} {...(asSwitch && { role: 'switch', className: 'om-switch' })} />
      <span>
        {label}
        {description !== undefined && <span className="om-check-desc">{description}</span>}
      </span>
    </label>
  );
}

export const Checkbox = (props: CheckProps) => <Check {...props} type="checkbox" />;
export const Radio = (props: CheckProps) => <Check {...props} type="radio" />;
/** A setting that applies at once. */
export const Switch = (props: CheckProps) => <Check {...props} type="checkbox" asSwitch />;

export interface OptionCardProps {
  name?: string;
  value?: string;
  checked?: boolean;
  onChange?: (checked: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  icon?: IconName;
  end?: ReactNode;
  badge?: ReactNode;
  multiple?: boolean;
  disabled?: boolean;
  children?: ReactNode;
}

/**
 * A selectable card. The sheet draws it selected from its checked input, so
 * a radio card follows its group without any class change.
 */
export function OptionCard({ name, value, checked, onChange, title, description, icon, end, badge, multiple = false, disabled, children }: OptionCardProps) {
  const controlled = checked !== undefined && onChange !== undefined;
  return (
    <label className={cx('om-option', checked === true && 'om-option--on')}>
      <input
        type={multiple ? 'checkbox' : 'radio'}
        name={name}
        value={value}
        disabled={disabled}
        {...(controlled ? { checked } : { defaultChecked: checked })}
        onChange={(event) => onChange?.(event.target.checked)}
      />
      {icon !== undefined && (
        <span className="om-option-ico">
          <Icon name={icon} size={20} />
        </span>
      )}
      <span className="om-option-body">
        <span className="om-option-title">
          {title}
          {badge}
        </span>
        {description !== undefined && <span className="om-option-desc">{description}</span>}
        {children}
      </span>
      {end !== undefined && <span className="om-option-end">{end}</span>}
    </label>
  );
}

export interface SegmentedItem {
  id: string;
  label?: string;
  icon?: IconName;
  title?: string;
}

export interface SegmentedProps {
  items: readonly SegmentedItem[];
  value?: string;
  onChange?: (id: string) => void;
  label: string;
  size?: 'sm' | 'md';
}

const STEPS: Record<string, number> = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };

export function Segmented({ items, value, onChange, label, size = 'sm' }: SegmentedProps) {
  const [current, setCurrent] = useControllable(value, items[0]?.id ?? '', onChange);
  const refs = useRef<(HTMLButtonElement | null)[]>([]);
  const selectedIndex = Math.max(0, items.findIndex((item) => item.id === current));

  const choose = (index: number) => {
    const item = items[index];
    if (item === undefined) return;
    setCurrent(item.id);
    refs.current[index]?.focus();
  };

  const onKeyDown = (event: KeyboardEvent) => {
    const count = items.length;
    let next: number | undefined;
    if (event.key in STEPS) next = (selectedIndex + STEPS[event.key]! + count) % count;
    else if (event.key === 'Home') next = 0;
    else if (event.key === 'End') next = count - 1;
    if (next === undefined) return;
    event.preventDefault();
    choose(next);
  };

  return (
    <div className={cx('om-seg', size === 'sm' && 'om-seg--sm')} role="radiogroup" aria-label={label} onKeyDown={onKeyDown}>
      {items.map((item, index) => (
        <button
          key={item.id}
          ref={(element) => {
            refs.current[index] = element;
          }}
          type="button"
          role="radio"
          aria-checked={item.id === current ? 'true' : 'false'}
          aria-label={item.label === undefined ? item.title : undefined}
          title={item.title}
          tabIndex={index === selectedIndex ? 0 : -1}
          onClick={() => choose(index)}
        >
          {item.icon !== undefined && <Icon name={item.icon} size={16} />}
          {item.label}
        </button>
      ))}
    </div>
  );
}
