import type { MouseEvent } from 'react';

/** How a component's entries become links: their addresses, and in-place navigation. */
export interface NavigationProps<Id extends string = string> {
  hrefFor?: (id: Id) => string | undefined;
  onNavigate?: (id: Id) => void;
}

/** The main button with no modifier: any other click keeps the link's browser behaviour. */
export function isPlainClick(event: Pick<MouseEvent, 'button' | 'metaKey' | 'ctrlKey' | 'shiftKey' | 'altKey'>): boolean {
  return event.button === 0 && !event.metaKey && !event.ctrlKey && !event.shiftKey && !event.altKey;
}

export interface NavLinkAttributes {
  href: string;
  'aria-current'?: 'page';
  onClick?: (event: MouseEvent<HTMLAnchorElement>) => void;
}

/** The attributes of one entry's link. */
export function navLink<Id extends string>(id: Id, props: NavigationProps<Id>, current?: Id): NavLinkAttributes {
  const attributes: NavLinkAttributes = { href: props.hrefFor?.(id) || '#' };
  if (current !== undefined && current === id) attributes['aria-current'] = 'page';
  const { onNavigate } = props;
  if (onNavigate !== undefined) {
    attributes.onClick = (event) => {
      if (!isPlainClick(event)) return;
      event.preventDefault();
      onNavigate(id);
    };
  }
  return attributes;
}
