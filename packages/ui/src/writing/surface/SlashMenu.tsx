import { useT } from '@ombrail/i18n/react';
import type { CSSProperties } from 'react';
import { Icon } from '../../Icon';
import { cx } from '../../utils';
import { SLASH_COMMAND_ICONS, slashOptionId, type SlashCommandId } from './commands';

export interface SlashMenuProps {
  id: string;
  items?: readonly SlashCommandId[];
  active?: number;
  onSelect?: (index: number) => void;
  onActiveChange?: (index: number) => void;
  style?: CSSProperties;
}

/** The blocks offered after "/". The focus stays in the text, which relays the keys. */
export function SlashMenu({ id, items = [], active = 0, onSelect, onActiveChange, style }: SlashMenuProps) {
  const t = useT();
  if (items.length === 0) {
    return (
      <div className="om-menu" role="status" style={style}>
        <div className="om-menu-group">{t('ui.slashMenu.empty')}</div>
      </div>
    );
  }
  return (
    <div id={id} className="om-menu" role="listbox" aria-label={t('ui.slashMenu.label')} style={style}>
      {items.map((item, index) => (
        <div
          key={item}
          id={slashOptionId(id, index)}
          role="option"
          aria-selected={index === active}
          className={cx('om-menu-item', index === active && 'om-menu-item--active')}
          // Keeps the editor's focus and selection.
          onMouseDown={(event) => event.preventDefault()}
          onMouseEnter={() => onActiveChange?.(index)}
          onClick={() => onSelect?.(index)}
        >
          <Icon name={SLASH_COMMAND_ICONS[item]} size={18} />
          <span className="om-grow">{t(`ui.slashMenu.${item}`)}</span>
        </div>
      ))}
    </div>
  );
}
