import { MenuButton, type IconName, type MenuEntry } from '@ombrail/ui';
import { useRef, type FocusEvent } from 'react';

export interface ActionMenuProps {
  label: string;
  icon?: IconName;
  items: readonly MenuEntry[];
}

/**
 * The design system's menu button, aligned to the end, that also closes when
 * the focus leaves it. The menu opens at the page's top level: a card paints
 * only inside its own box and the rail covers the first column's left edge.
 */
export function ActionMenu({ label, icon = 'more-vertical', items }: ActionMenuProps) {
  const host = useRef<HTMLSpanElement>(null);
  const onBlur = (event: FocusEvent) => {
    const next = event.relatedTarget as Node | null;
    const button = host.current?.querySelector<HTMLButtonElement>('button[aria-expanded="true"]');
    const menu = document.getElementById(button?.getAttribute('aria-controls') ?? '');
    if (next !== null && (host.current?.contains(next) || menu?.contains(next))) return;
    // The button toggles: a click on it while open closes the menu, as leaving should.
    button?.click();
  };
  return (
    <span ref={host} onBlur={onBlur} style={{ display: 'inline-flex' }}>
      <MenuButton icon={icon} label={label} items={items} align="end" portal />
    </span>
  );
}
