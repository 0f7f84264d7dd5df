import type { AnchorHTMLAttributes, ButtonHTMLAttributes, ReactNode } from 'react';
import { Icon } from '../Icon';
import type { IconName } from '../icons';
import { cx } from '../utils';

export type ButtonVariant = 'primary' | 'secondary' | 'soft' | 'ghost' | 'accent' | 'danger' | 'on-brand' | 'outline-brand';
export type ButtonSize = 'sm' | 'md' | 'lg';

interface ButtonOwnProps {
  variant?: ButtonVariant;
  size?: ButtonSize;
  icon?: IconName;
  iconRight?: IconName;
  loading?: boolean;
  block?: boolean;
  children?: ReactNode;
}

export type ButtonProps =
  | (ButtonOwnProps & { as?: 'button' } & ButtonHTMLAttributes<HTMLButtonElement>)
  | (ButtonOwnProps & { as: 'a' } & AnchorHTMLAttributes<HTMLAnchorElement>);

const ICON_SIZE: Record<ButtonSize, number> = { sm: 16, md: 18, lg: 20 };

export function Button(props: ButtonProps) {
  const { variant = 'primary', size = 'md', icon, iconRight, loading = false, block = false, children, className, ...rest } = props;
  const iconOnly = children === undefined || children === null || children === false || children === '';
  const classes = cx(
    'om-btn',
    `om-btn--${variant}`,
    size !== 'md' && `om-btn--${size}`,
    block && 'om-btn--block',
    iconOnly && 'om-btn--icon',
    className,
  );
  const iconSize = ICON_SIZE[size];
  const content = (
    <>
      {loading ? (
        <Icon name="loader-circle" size={iconSize} className="om-spin" />
      ) : (
        icon !== undefined && <Icon name={icon} size={iconSize} />
      )}
      {children}
      {!loading && iconRight !== undefined && <Icon name={iconRight} size={iconSize} />}
    </>
  );
  if (rest.as === 'a') {
    const { as: _as, ...anchor } = rest;
    return (
      <a {...anchor} className={classes} aria-busy={loading || undefined}>
        {content}
      </a>
    );
  }
  const { as: _as, type = 'button', ...button } = rest;
  return (
    <button {...button} type={type} className={classes} aria-busy={loading || undefined}>
      {content}
    </button>
  );
}

export interface IconButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'children'> {
  icon: IconName;
  /** The accessible name, also shown as the tooltip. */
  label: string;
  variant?: ButtonVariant;
  size?: ButtonSize;
  pressed?: boolean;
}

export function IconButton({ icon, label, variant = 'ghost', size = 'md', pressed, ...rest }: IconButtonProps) {
  return (
    <Button
      {...rest}
      variant={variant}
      size={size}
      icon={icon}
      aria-label={label}
      // While the menu or panel it opens is shown, no tooltip is drawn over it.
      title={rest['aria-expanded'] === true || rest['aria-expanded'] === 'true' ? undefined : label}
      aria-pressed={pressed === undefined ? undefined : pressed}
    />
  );
}

export function Kbd({ children }: { children?: ReactNode }) {
  return <kbd className="om-kbd">{children}</kbd>;
}
