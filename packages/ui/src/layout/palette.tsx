import { useT } from '@ombrail/i18n/react';
import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import { Icon } from '../Icon';
import type { IconName } from '../icons';
import { cx } from '../utils';

export const COMMAND_GROUPS = ['projects', 'scenes', 'entities', 'sources', 'actions'] as const;
export type CommandGroupId = (typeof COMMAND_GROUPS)[number];

export interface CommandItem {
  id: string;
  group: CommandGroupId;
  icon: IconName;
  label: string;
  /** The right-hand complement: chapter, entity type or key. */
  hint?: string;
  /** Extra words the search matches. */
  keywords?: readonly string[];
  onSelect?: () => void;
}

/** Canonical decomposition, diacritics dropped, lower case: "Écrire" finds "ecrire". */
export function foldText(text: string): string {
  return text.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();
}

/** The items whose label, hint or a keyword contains the query anywhere. */
export function filterCommands<T extends CommandItem>(items: readonly T[], query: string): T[] {
  const folded = foldText(query.trim());
  if (folded === '') return items.slice();
  return items.filter((item) => [item.label, item.hint ?? '', ...(item.keywords ?? [])].some((text) => foldText(text).includes(folded)));
}

/** Grouped in the fixed group order, keeping the given order inside a group. */
function byGroup<T extends CommandItem>(items: readonly T[]): T[] {
  return COMMAND_GROUPS.flatMap((group) => items.filter((item) => item.group === group));
}

export interface CommandPaletteProps {
  items?: readonly CommandItem[];
  query?: string;
  defaultQuery?: string;
  onQueryChange?: (query: string) => void;
  onSelect?: (item: CommandItem) => void;
  onClose?: () => void;
  /** False: the caller has already filtered the items. */
  filter?: boolean;
  modal?: boolean;
  autoFocus?: boolean;
  idle?: string;
}

export function CommandPalette({
  items = [],
  query,
  defaultQuery = '',
  onQueryChange,
  onSelect,
  onClose,
  filter = true,
  modal = false,
  autoFocus = false,
  idle,
}: CommandPaletteProps) {
  const t = useT();
  const baseId = useId();
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const [ownQuery, setOwnQuery] = useState(defaultQuery);
  const [cursor, setCursor] = useState(0);
  const text = query ?? ownQuery;
  const results = byGroup(filter ? filterCommands(items, text) : items);
  const active = results.length === 0 ? -1 : Math.min(cursor, results.length - 1);
  const optionId = (index: number) => `${baseId}-option-${index}`;

  useEffect(() => {
    if (autoFocus) input.current?.focus();
  }, [autoFocus]);

  useEffect(() => {
    if (active < 0) return;
    const option = list.current?.querySelector(`[id="${CSS.escape(optionId(active))}"]`);
    option?.scrollIntoView?.({ block: 'nearest' });
  });

  const changeQuery = (next: string) => {
    setOwnQuery(next);
    setCursor(0);
    onQueryChange?.(next);
  };

  const choose = (item: CommandItem) => {
    item.onSelect?.();
    onSelect?.(item);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      if (results.length === 0) return;
      const step = event.key === 'ArrowDown' ? 1 : -1;
      setCursor((active + step + results.length) % results.length);
    } else if (event.key === 'Enter') {
      const item = results[active];
      if (item === undefined) return;
      event.preventDefault();
      choose(item);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      onClose?.();
    }
  };

  const listId = `${baseId}-list`;
  const trimmed = text.trim();
  let index = -1;
  return (
    <div className="om-cmdk" role="dialog" aria-modal={modal || undefined} aria-label={t('ui.commandPalette.label')}>
      <div className="om-cmdk-input">
        <Icon name="search" size={20} />
        <input
          ref={input}
          role="combobox"
          aria-label={t('ui.commandPalette.search')}
          aria-expanded={results.length > 0}
          aria-controls={listId}
          aria-autocomplete="list"
          aria-activedescendant={active >= 0 ? optionId(active) : undefined}
          placeholder={t('ui.commandPalette.search')}
          value={text}
          onChange={(event) => changeQuery(event.target.value)}
          onKeyDown={onKeyDown}
        />
        <kbd className="om-kbd">{t('ui.commandPalette.escape')}</kbd>
      </div>
      <div ref={list} id={listId} role="listbox" aria-label={t('ui.commandPalette.results')}>
        {COMMAND_GROUPS.map((group) => {
          const members = results.filter((item) => item.group === group);
          if (members.length === 0) return null;
          const titleId = `${baseId}-group-${group}`;
          return (
            <div key={group} className="om-cmdk-group" role="group" aria-labelledby={titleId}>
              <div id={titleId} className="om-menu-group" role="presentation">
                {t(`ui.commandPalette.groups.${group}`)}
              </div>
              {members.map((item) => {
                index += 1;
                const at = index;
                return (
                  <div
                    key={item.id}
                    id={optionId(at)}
                    role="option"
                    aria-selected={at === active}
                    className={cx('om-menu-item', at === active && 'om-menu-item--active')}
                    onMouseMove={() => at !== active && setCursor(at)}
                    onClick={() => choose(item)}
                  >
                    <Icon name={item.icon} size={18} />
                    <span className="om-grow">{item.label}</span>
                    {item.hint !== undefined && <span className="om-menu-kbd">{item.hint}</span>}
                  </div>
                );
              })}
            </div>
          );
        })}
      </div>
      {results.length === 0 && (
        <p className="om-cmdk-empty om-muted" role="status">
          {trimmed !== '' ? t('ui.commandPalette.empty', { query: trimmed }) : (idle ?? t('ui.commandPalette.idle'))}
        </p>
      )}
      <div className="om-cmdk-foot">
        <span>
          <kbd className="om-kbd">↑</kbd> <kbd className="om-kbd">↓</kbd> {t('ui.commandPalette.navigate')}
        </span>
        <span>
          <kbd className="om-kbd">↵</kbd> {t('ui.commandPalette.open')}
        </span>
        <span className="om-grow om-tnum">{t('ui.commandPalette.local')}</span>
      </div>
    </div>
  );
}
