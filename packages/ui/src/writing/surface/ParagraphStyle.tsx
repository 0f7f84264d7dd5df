import { useT } from '@ombrail/i18n/react';
import { useEffect, useId, useLayoutEffect, useRef, useState, type CSSProperties, type KeyboardEvent } from 'react';
import { useFloating } from '../../base/floating';
import { menuKeyTarget } from '../../base/navigation';
import { Icon } from '../../Icon';
import { cx } from '../../utils';
import { PARAGRAPH_STYLE_ICONS, PARAGRAPH_STYLE_IDS, type ParagraphStyleId } from './commands';

export interface ParagraphStyleMenuProps {
  value?: ParagraphStyleId;
  onSelect?: (style: ParagraphStyleId) => void;
  onClose?: () => void;
  autoFocus?: boolean;
  style?: CSSProperties;
  id?: string;
}

export function ParagraphStyleMenu({ value = 'normal', onSelect, onClose, autoFocus = false, style, id }: ParagraphStyleMenuProps) {
  const t = useT();
  const ref = useRef<HTMLDivElement>(null);
  const items = () => [...(ref.current?.querySelectorAll<HTMLButtonElement>('[role="menuitemradio"]') ?? [])];

  useEffect(() => {
    if (!autoFocus) return;
    const all = items();
    (all.find((item) => item.getAttribute('aria-checked') === 'true') ?? all[0])?.focus();
    // Only when the menu opens: moving the focus again on each render would
    // undo the arrows' moves.
  }, [autoFocus]);

  const onKeyDown = (event: KeyboardEvent) => {
    const all = items();
    const to = menuKeyTarget(event.key, all.indexOf(document.activeElement as HTMLButtonElement), all.length);
    if (to !== undefined) {
      event.preventDefault();
      all[to]?.focus();
      return;
    }
    switch (event.key) {
      case 'Escape':
        // Only the menu closes: never the focus mode or the panel around it.
        event.preventDefault();
        event.stopPropagation();
        event.nativeEvent.stopImmediatePropagation();
        onClose?.();
        return;
      case 'Tab':
        onClose?.();
        return;
    }
  };

  return (
    <div ref={ref} id={id} className="om-menu" role="menu" aria-label={t('ui.paragraphStyleMenu.label')} style={style} onKeyDown={onKeyDown}>
      {PARAGRAPH_STYLE_IDS.map((styleId) => {
        const checked = styleId === value;
        return (
          <button
            key={styleId}
            type="button"
            role="menuitemradio"
            aria-checked={checked}
            tabIndex={-1}
            className={cx('om-menu-item', checked && 'om-menu-item--active')}
            onClick={() => onSelect?.(styleId)}
          >
            <Icon name={PARAGRAPH_STYLE_ICONS[styleId]} size={18} />
            <span className="om-grow">{t(`ui.paragraphStyleMenu.${styleId}`)}</span>
            {checked && <Icon name="check" size={16} />}
          </button>
        );
      })}
    </div>
  );
}

export interface ParagraphStyleSelectProps {
  value?: ParagraphStyleId;
  onSelect: (style: ParagraphStyleId) => void;
}

/**
 * The toolbar's style button; its menu sits in fixed position, at the top
 * level of the page's layers, so the scrolling toolbar cannot clip it.
 */
export function ParagraphStyleSelect({ value, onSelect }: ParagraphStyleSelectProps) {
  const t = useT();
  const menuId = useId();
  const button = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState(false);
  const floating = useFloating<HTMLDivElement>(button, open);
  const menu = () => document.getElementById(menuId);

  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) button.current?.focus();
  };

  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node | null;
      if (button.current?.contains(target) || menu()?.contains(target)) return;
      close(false);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [open]);

  useLayoutEffect(() => {
    if (!open) return;
    const own = menu();
    (own?.querySelector<HTMLButtonElement>('[aria-checked="true"]') ?? own?.querySelector<HTMLButtonElement>('[role="menuitemradio"]'))?.focus();
  }, [open]);

  const name = value !== undefined ? t(`ui.paragraphStyleMenu.${value}`) : t('ui.editorToolbar.paragraph');
  return (
    <>
      <button
        ref={button}
        type="button"
        className="om-etool-select"
        title={t('ui.editorToolbar.paragraphStyle')}
        aria-label={t('ui.editorToolbar.paragraphStyleValue', { style: name })}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        onClick={() => (open ? close(false) : setOpen(true))}
      >
        {name}
        <Icon name="chevron-down" size={14} />
      </button>
      {open && (
        <div ref={floating.ref} className="om-floating" style={floating.style}>
          <ParagraphStyleMenu
            id={menuId}
            value={value}
            onClose={() => close(true)}
            onSelect={(style) => {
              close(true);
              onSelect(style);
            }}
          />
        </div>
      )}
    </>
  );
}
