import type { Translate } from '@ombrail/i18n';
import { useReducer, useRef, type ReactElement, type RefObject } from 'react';
import type { MenuEntry } from '../base/navigation';
import type { CorkboardHandlers } from './corkboard-handlers';
import type { CardProps } from './IndexCard';
import { MenuButton } from './MenuButton';
import type { CardScene } from './types';

/**
 * Each card's attributes and handlers, the same object for the card while
 * the board can (or cannot) move cards: a card redraws for its own changes only.
 */
export function useCardProps(canMove: boolean, helpId: string, handlers: CorkboardHandlers, cards: RefObject<Map<string, HTMLElement>>) {
  const attributes = useRef({ canMove, helpId, byId: new Map<string, CardProps>() });
  if (attributes.current.canMove !== canMove) attributes.current = { canMove, helpId, byId: new Map() };
  return (id: string): CardProps => {
    const cache = attributes.current.byId;
    let made = cache.get(id);
    if (made === undefined) {
      made = {
        ref: (element: HTMLElement | null) => {
          if (element !== null) cards.current.set(id, element);
          else if (cards.current.get(id)?.isConnected !== true) cards.current.delete(id);
        },
        'aria-describedby': helpId,
        onClick: (event) => handlers.onClick(event, id),
        onDoubleClick: () => handlers.open(id),
        onKeyDown: (event) => handlers.onKey(event, id),
        ...(canMove && {
          draggable: true,
          onDragStart: (event) => handlers.onDragStart(event, id),
          onDragOver: (event) => handlers.onCardOver(event, id),
          onDragEnd: handlers.onDragEnd,
        }),
      };
      cache.set(id, made);
    }
    return made;
  };
}

/** Each card's move menu: one element while its title stays; its entries are computed when it opens. */
export function useCardMenus(canMove: boolean, t: Translate, handlers: CorkboardHandlers) {
  const menus = useRef(new Map<string, { title: string; t: Translate; element: ReactElement }>());
  return (card: CardScene): ReactElement | undefined => {
    if (!canMove) return undefined;
    const kept = menus.current.get(card.id);
    if (kept !== undefined && kept.title === card.title && kept.t === t) return kept.element;
    const element = <CardMenu label={t('ui.corkboard.moveMenu', { title: card.title })} items={() => handlers.menuItems(card.id)} />;
    menus.current.set(card.id, { title: card.title, t, element });
    return element;
  };
}

/**
 * The card's move menu. Its entries are computed again as the button is
 * pressed, from the board and selection of that moment. Clicks, keys and
 * drags inside it stay away from the card (the menu lives at the document's
 * top level, but React events still bubble to the card).
 */
function CardMenu({ label, items }: { label: string; items: () => MenuEntry[] }) {
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  const stop = (event: { stopPropagation(): void }) => event.stopPropagation();
  return (
    <span
      onClickCapture={refresh}
      onClick={stop}
      onDoubleClick={stop}
      onKeyDown={stop}
      onDragStart={(event) => {
        // Not a drag of the card either.
        event.preventDefault();
        event.stopPropagation();
      }}
    >
      <MenuButton icon="move" label={label} items={items()} align="end" portal />
    </span>
  );
}
