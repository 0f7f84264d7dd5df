import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import { flushSync } from 'react-dom';
import { IconButton } from '../base/actions';
import { FloatingLayer, useFloating } from '../base/floating';
import { Menu, menuKeyTarget, type MenuEntry } from '../base/navigation';
import type { IconName } from '../icons';

export interface MenuButtonProps {
  icon: IconName;
  /** The accessible name of the button and of its menu. */
  label: string;
  items: readonly MenuEntry[];
  size?: 'sm' | 'md';
  /** The button's edge the menu lines up with. */
  align?: 'start' | 'end';
  /** Renders the menu at the screen's top level, for buttons in clipping or covered containers. */
  portal?: boolean;
}

const itemsOf = (menu: HTMLElement | null): HTMLElement[] =>
  menu === null ? [] : [...menu.querySelectorAll<HTMLElement>('[role="menuitem"], [role="menuitemcheckbox"]')];

/** An icon button that opens a menu of entries. */
export function MenuButton({ icon, label, items, size = 'sm', align = 'start', portal = false }: MenuButtonProps) {
  const [open, setOpen] = useState(false);
  const host = useRef<HTMLSpanElement>(null);
  const menuId = useId();
  const button = () => host.current?.querySelector('button') ?? null;
  const menu = () => document.getElementById(menuId);
  // The host is the button's own box: a top-level menu is fixed against it, one in the flow sits in it.
  const floating = useFloating<HTMLDivElement>(host, open, {
    placement: align === 'end' ? 'bottom-end' : 'bottom-start',
    strategy: portal ? 'fixed' : 'absolute',
  });

  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) button()?.focus();
  };

  useEffect(() => {
    if (!open) return;
    itemsOf(menu())[0]?.focus();
    const onPress = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (target !== null && (host.current?.contains(target) || menu()?.contains(target))) return;
      setOpen(false);
    };
    document.addEventListener('pointerdown', onPress, true);
    return () => document.removeEventListener('pointerdown', onPress, true);
  }, [open]);

  const onMenuKeyDown = (event: KeyboardEvent) => {
    const own = menu();
    if (own === null || !own.contains(event.target as Node)) return;
    const list = itemsOf(own);
    const to = menuKeyTarget(event.key, list.indexOf(event.target as HTMLElement), list.length);
    if (to !== undefined) {
      event.preventDefault();
      list[to]?.focus();
      return;
    }
    switch (event.key) {
      case 'Escape':
        // Closes the menu only: a sheet or focus mode around it stays.
        event.preventDefault();
        event.stopPropagation();
        return close(true);
      case 'Tab':
        // At the top level the menu is far from the button in the tab order:
        // give the focus back first so that Tab moves on from the button.
        return close(portal);
    }
  };

  const entries = items.map((entry) =>
    typeof entry === 'object' && 'label' in entry
      ? {
          ...entry,
          onSelect: () => {
            // The menu is gone before the action runs, so what the action opens or focuses stays.
            flushSync(() => close(true));
            entry.onSelect?.();
          },
        }
      : entry,
  );
  const list = open && <Menu ref={floating.ref} id={menuId} items={entries} inline={false} label={label} style={floating.style} />;

  return (
    <span ref={host} style={{ position: 'relative', display: 'inline-flex' }} onKeyDown={onMenuKeyDown}>
      <IconButton
        icon={icon}
        label={label}
        size={size}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        onClick={() => setOpen((was) => !was)}
      />
      {/* The layer stays while closed, so an opening menu is drawn in it at once. */}
      {portal ? <FloatingLayer anchor={host}>{list}</FloatingLayer> : list}
    </span>
  );
}
