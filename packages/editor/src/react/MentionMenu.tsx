import { useT } from '@ombrail/i18n/react';
import { Icon, ICONS, cx, type IconName } from '@ombrail/ui';
import type { CSSProperties } from 'react';
import type { MentionItem } from '../extensions/entity-mention';

/** The identifier of an entity option, pointed at by `aria-activedescendant`. */
export function mentionOptionId(listId: string, index: number): string {
  return `${listId}-${index}`;
}

export interface MentionMenuProps {
  id: string;
  items: readonly MentionItem[];
  active: number;
  loading?: boolean;
  onSelect?: (index: number) => void;
  onActiveChange?: (index: number) => void;
  style?: CSSProperties;
}

const iconOf = (icon: string | undefined): IconName => (icon !== undefined && Object.hasOwn(ICONS, icon) ? (icon as IconName) : 'book-open');

/** The entities offered after "@" or "[["; the focus stays in the text, which relays the keys. */
export function MentionMenu({ id, items, active, loading = false, onSelect, onActiveChange, style }: MentionMenuProps) {
  const t = useT();
  if (items.length === 0) {
    return (
      <div className="om-menu" role="status" style={style}>
        <div className="om-menu-group">{t(loading ? 'editor.mentionMenu.loading' : 'editor.mentionMenu.empty')}</div>
      </div>
    );
  }
  return (
    <div id={id} className="om-menu" role="listbox" aria-label={t('editor.mentionMenu.label')} style={style}>
      {items.map((item, index) => (
        <div
          key={`${item.id}-${index}`}
          id={mentionOptionId(id, index)}
          role="option"
          aria-selected={index === active}
          className={cx('om-menu-item', index === active && 'om-menu-item--active')}
          // Keeps the editor's focus and selection.
          onMouseDown={(event) => event.preventDefault()}
          onMouseEnter={() => onActiveChange?.(index)}
          onClick={() => onSelect?.(index)}
        >
          <Icon name={iconOf(item.icon)} size={18} />
          <span className="om-grow">{item.name}</span>
          {item.templateName !== undefined && item.templateName !== '' && <span className="om-menu-kbd">{item.templateName}</span>}
        </div>
      ))}
    </div>
  );
}
