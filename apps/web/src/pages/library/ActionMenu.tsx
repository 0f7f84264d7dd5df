import { MenuButton, type IconName, type MenuEntry } from '@ombrail/ui';
import { useRef, type FocusEvent } from 'react';

export interface ActionMenuProps {
  label: string;
  icon?: IconName;
  items: readonly MenuEntry[];
}

/** The design system's menu button, aligned to the end, that also closes when the focus leaves it. */
export function ActionMenu({ label, icon = 'more-vertical', items }: ActionMenuProps) {
  const host = useRef<HTMLSpanElement>(null);
  const onBlur = (event: FocusEvent) => {
    const next = event.relatedTarget as Node | null;
    if (next !== null && host.current?.contains(next)) return;
    const button = host.current?.querySelector<HTMLButtonElement>('button[aria-expanded="true"]');
    // The button toggles: a click on it while open closes the menu, as leaving should.
    button?.click();
  };
  return (
    <span ref={host} onBlur={onBlur} style={{ display: 'inline-flex' }}>
      <MenuButton icon={icon} label={label} items={items} align="end" />
    </span>
  );
}
