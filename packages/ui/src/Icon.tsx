import { createElement, type CSSProperties } from 'react';
import { ICONS, type IconName } from './icons';
import { cx } from './utils';

export interface IconProps {
  name: IconName;
  size?: number | string;
  strokeWidth?: number;
  className?: string;
  /** Gives the icon a role and a name; without it the icon is decorative. */
  title?: string;
  style?: CSSProperties;
}

export function Icon({ name, size = 20, strokeWidth = 1.75, className, title, style }: IconProps) {
  // A name from stored or newer data may be unknown here: draw the help circle.
  const node = Object.hasOwn(ICONS, name) ? ICONS[name] : ICONS['circle-help'];
  const named = title !== undefined && title !== '';
  return (
    <svg
      xmlns="http://www.w3.org/2000/svg"
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={strokeWidth}
      strokeLinecap="round"
      strokeLinejoin="round"
      className={cx('om-icon', className)}
      style={style}
      focusable="false"
      {...(named ? { role: 'img', 'aria-label': title } : { 'aria-hidden': true })}
    >
      {named && <title>{title}</title>}
      {node.map(([tag, attrs], index) => createElement(tag, { key: index, ...attrs }))}
    </svg>
  );
}
