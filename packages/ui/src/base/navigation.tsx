import { useT } from '@ombrail/i18n/react';
import { useEffect, useRef, useState, type CSSProperties, type KeyboardEvent, type Ref } from 'react';
import { Icon } from '../Icon';
import type { IconName } from '../icons';
import { cx, pageList } from '../utils';
import { Kbd } from './actions';

export interface TabItem {
  id: string;
  label: string;
  count?: number | string;
  icon?: IconName;
}

export interface TabsProps {
  items: readonly TabItem[];
  value?: string;
  defaultValue?: string;
  onChange?: (id: string) => void;
  /** Kept for callers; the sheet draws one tab size. */
  size?: 'sm' | 'md';
  label?: string;
}

export function Tabs({ items, value, defaultValue, onChange, label }: TabsProps) {
  const [own, setOwn] = useState(defaultValue ?? items[0]?.id);
  const current = value ?? own;
  const refs = useRef<(HTMLButtonElement | null)[]>([]);
  const choose = (index: number) => {
    const item = items[index];
    if (item === undefined) return;
    setOwn(item.id);
    onChange?.(item.id);
  };
  const onKeyDown = (event: KeyboardEvent, index: number) => {
    const step = event.key === 'ArrowRight' ? 1 : event.key === 'ArrowLeft' ? -1 : 0;
    if (step === 0 || items.length === 0) return;
    event.preventDefault();
    const next = (index + step + items.length) % items.length;
    choose(next);
    refs.current[next]?.focus();
  };
  // A value that names no tab leaves the first one reachable by Tab.
  const currentIndex = Math.max(0, items.findIndex((item) => item.id === current));
  const list = useRef<HTMLDivElement>(null);
  // A row too long for its place scrolls sideways: it keeps the current tab
  // wholly in view, moving only itself (never the page), also when it narrows
  // or the tab grows (its count arriving). Whole pixels, rounded outwards: a
  // scroll position keeps no fraction, and a tab at x.5 would stay cut.
  useEffect(() => {
    const row = list.current;
    if (row === null) return;
    const reveal = () => {
      const tab = refs.current[currentIndex];
      if (!tab) return;
      const [outer, inner] = [row.getBoundingClientRect(), tab.getBoundingClientRect()];
      if (inner.left < outer.left) row.scrollLeft -= Math.ceil(outer.left - inner.left);
      else if (inner.right > outer.right) row.scrollLeft += Math.ceil(Math.min(inner.right - outer.right, inner.left - outer.left));
    };
    // The observer's first call comes once the row is laid out: reading it
    // here would lay out the whole page in the middle of a commit.
    if (typeof ResizeObserver === 'undefined') return reveal();
    const observer = new ResizeObserver(reveal);
    observer.observe(row);
    const tab = refs.current[currentIndex];
    if (tab) observer.observe(tab);
    return () => observer.disconnect();
  }, [currentIndex, items.length]);
  return (
    <div ref={list} className="om-tabs" role="tablist" aria-label={label}>
      {items.map((item, index) => (
        <button
          key={item.id}
          ref={(element) => {
            refs.current[index] = element;
          }}
          type="button"
          role="tab"
          className="om-tab"
          aria-selected={item.id === current ? 'true' : 'false'}
          tabIndex={index === currentIndex ? 0 : -1}
          onClick={() => choose(index)}
          onKeyDown={(event) => onKeyDown(event, index)}
        >
          {item.icon !== undefined && <Icon name={item.icon} size={16} />}
          <span className="om-tab-label" title={item.label}>
            {item.label}
          </span>
          {item.count !== undefined && <span className="om-tab-count">{item.count}</span>}
        </button>
      ))}
    </div>
  );
}

export type BreadcrumbItem = string | { label: string; href?: string };

export function Breadcrumb({ items }: { items: readonly BreadcrumbItem[] }) {
  const t = useT();
  return (
    <nav className="om-crumbs-nav" aria-label={t('ui.breadcrumb.label')}>
      <ol className="om-crumbs">
        {items.map((item, index) => {
          const { label, href } = typeof item === 'string' ? { label: item, href: undefined } : item;
          const last = index === items.length - 1;
          return (
            <li key={index}>
              {index > 0 && <Icon name="chevron-right" size={14} />}
              {last ? <span aria-current="page">{label}</span> : <a href={href ?? '#'}>{label}</a>}
            </li>
          );
        })}
      </ol>
    </nav>
  );
}

export interface PaginationProps {
  page?: number;
  pages?: number;
  onChange?: (page: number) => void;
}

export function Pagination({ page = 1, pages = 10, onChange }: PaginationProps) {
  const t = useT();
  const [current, setCurrent] = useState(page);
  useEffect(() => setCurrent(page), [page]);
  const go = (next: number) => {
    setCurrent(next);
    onChange?.(next);
  };
  return (
    <nav className="om-pages" aria-label={t('ui.pagination.label')}>
      <button type="button" className="om-page" aria-label={t('ui.pagination.previous')} disabled={current <= 1} onClick={() => go(current - 1)}>
        <Icon name="chevron-left" size={16} />
      </button>
      {pageList(current, pages).map((entry, index) =>
        entry === '…' ? (
          <span key={`gap-${index}`} className="om-page om-page--gap" aria-hidden="true">
            …
          </span>
        ) : (
          <button
            key={entry}
            type="button"
            className="om-page"
            aria-current={entry === current ? 'page' : undefined}
            onClick={() => go(entry)}
          >
            {entry}
          </button>
        ),
      )}
      <button type="button" className="om-page" aria-label={t('ui.pagination.next')} disabled={current >= pages} onClick={() => go(current + 1)}>
        <Icon name="chevron-right" size={16} />
      </button>
    </nav>
  );
}

export function Stepper({ steps, current = 0 }: { steps: readonly string[]; current?: number }) {
  return (
    <ol className="om-stepper">
      {steps.map((step, index) => (
        <li
          key={index}
          className={cx('om-step', index < current && 'om-step--done', index === current && 'om-step--cur')}
          aria-current={index === current ? 'step' : undefined}
        >
          <span className="om-step-n">{index < current ? <Icon name="check" size={14} strokeWidth={2.5} /> : index + 1}</span>
          <span className="om-step-l">{step}</span>
        </li>
      ))}
    </ol>
  );
}

export interface MenuAction {
  icon?: IconName;
  label: string;
  kbd?: string;
  danger?: boolean;
  active?: boolean;
  /** Defined: a check box entry, with a mark when true. */
  check?: boolean;
  onSelect?: () => void;
}

export type MenuEntry = '-' | { group: string } | MenuAction;

/**
 * The item a menu's keys move the focus to, from the item at `at` (-1 when
 * none has it) among `count`: the arrows step, wrapping around, Home and End
 * go to the ends; undefined for any other key.
 */
export function menuKeyTarget(key: string, at: number, count: number): number | undefined {
  if (count === 0) return undefined;
  const to = key === 'ArrowDown' ? at + 1 : key === 'ArrowUp' ? (at < 0 ? -1 : at - 1) : key === 'Home' ? 0 : key === 'End' ? -1 : undefined;
  return to === undefined ? undefined : (to + count) % count;
}

export interface MenuProps {
  items: readonly MenuEntry[];
  inline?: boolean;
  style?: CSSProperties;
  label?: string;
  id?: string;
  ref?: Ref<HTMLDivElement>;
}

export function Menu({ items, inline = true, style, label, id, ref }: MenuProps) {
  return (
    <div ref={ref} id={id} className={cx('om-menu', inline && 'om-menu--inline')} role="menu" aria-label={label} style={style}>
      {items.map((entry, index) => {
        if (entry === '-') return <div key={index} className="om-menu-sep" role="separator" />;
        if ('group' in entry) {
          return (
            <div key={index} className="om-menu-group" role="presentation">
              {entry.group}
            </div>
          );
        }
        return (
            <button
              key={index}
              type="button"
              className={cx('om-menu-item', entry.danger && 'om-menu-item--danger', entry.active && 'om-menu-item--active')}
              role={entry.check === undefined ? 'menuitem' : 'menuitemcheckbox'}
              aria-checked={entry.check === undefined ? undefined : entry.check ? 'true' : 'false'}
              onClick={entry.onSelect}
            >
              {entry.icon !== undefined && <Icon name={entry.icon} size={18} />}
              <span className="om-grow">{entry.label}</span>
              {entry.kbd !== undefined && <span className="om-menu-kbd">{entry.kbd}</span>}
              {entry.check === true && <Icon name="check" size={16} />}
            </button>
        );
      })}
    </div>
  );
}

