import { useT } from '@ombrail/i18n/react';
import { memo, type HTMLAttributes, type KeyboardEvent, type ReactNode, type Ref } from 'react';
import { LabelBar, StatusDot } from '../base/display';
import { Icon } from '../Icon';
import { cx } from '../utils';
import type { CardScene } from './types';

/**
 * A key handler for focusable cards that are not buttons: Enter or Space
 * runs the action (when there is one) in place of the key's default.
 */
export function onActivate(action?: () => void) {
  return (event: KeyboardEvent) => {
    if (action === undefined || (event.key !== 'Enter' && event.key !== ' ')) return;
    event.preventDefault();
    action();
  };
}

/** Attributes the board sets on a card; they replace the card's own click and key handlers. */
export type CardProps = HTMLAttributes<HTMLElement> & { ref?: Ref<HTMLElement>; draggable?: boolean };

export interface IndexCardProps {
  s: CardScene;
  selected?: boolean;
  dragging?: boolean;
  onSelect?: (id: string) => void;
  cardProps?: CardProps;
  /** Shown at the card's top right. */
  menu?: ReactNode;
}

function IndexCardView({ s, selected = false, dragging = false, onSelect, cardProps, menu }: IndexCardProps) {
  const t = useT();
  const select = onSelect === undefined ? undefined : () => onSelect(s.id);
  const own = cardProps === undefined ? { onClick: select, onKeyDown: onActivate(select) } : cardProps;
  const label = s.label ?? null;
  return (
    <article
      tabIndex={0}
      {...own}
      className={cx('om-icard', selected && 'om-icard--on', dragging && 'om-icard--drag')}
      aria-label={t(selected ? 'ui.indexCard.labelSelected' : 'ui.indexCard.label', { title: s.title })}
      aria-current={selected ? 'true' : undefined}
      data-card={s.id}
    >
      {label !== null && <LabelBar label={label} />}
      <div className="om-icard-head">
        <Icon name="grip-vertical" size={16} className="om-icard-grip" />
        <h3 className="om-grow om-h4">
          <bdi>{s.title}</bdi>
        </h3>
        {menu !== undefined && menu !== null && <div className="om-icard-menu">{menu}</div>}
      </div>
      {s.synopsis !== '' && <p className="om-icard-syn">{s.synopsis}</p>}
      <div className="om-icard-foot">
        <StatusDot status={s.status} />
        <span className="om-num">{s.words > 0 ? t('common.words', { n: s.words }) : t('ui.indexCard.noWords')}</span>
      </div>
    </article>
  );
}

/** An index card: label bar, title, synopsis cut to three lines, status and words. */
export const IndexCard = memo(IndexCardView);
