// The shelf's list: a search, the kind chips, the sort, and the sources.
import type { Source } from '@ombrail/core';
import { useFormat, useLocale, useT } from '@ombrail/i18n/react';
import { Chip, EmptyState, SearchField, Select, SourceItem } from '@ombrail/ui';
import { useMemo, useState } from 'react';
import { KIND_FILTERS, SORTS, authorYear, filterSources, hostOf, type KindFilter, type SourceSort } from './model';

export interface SourceListProps {
  sources: readonly Source[];
  /** Source id → number of its quotations. */
  quoteCounts: ReadonlyMap<string, number>;
  selectedId: string | null;
  onSelect: (id: string) => void;
}

export function SourceList({ sources, quoteCounts, selectedId, onSelect }: SourceListProps) {
  const t = useT();
  const format = useFormat();
  const locale = useLocale();
  const [query, setQuery] = useState('');
  const [filter, setFilter] = useState<KindFilter>('all');
  const [sort, setSort] = useState<SourceSort>('recent');
  const shown = useMemo(() => filterSources(sources, filter, query, sort, locale), [sources, filter, query, sort, locale]);

  const detail = (source: Source) => {
    const n = quoteCounts.get(source.id) ?? 0;
    const origin = authorYear(source.csl) || (source.kind === 'web' ? hostOf(source.url) : null) || t('research.list.added', { date: format.date(source.createdAt) });
    return [t(`research.kind.${source.kind}`), origin, ...(n > 0 ? [t('research.list.quotes', { n })] : [])].join(' · ');
  };

  return (
    <>
      <div className="om-research-list-head">
        <SearchField value={query} onChange={setQuery} placeholder={t('research.list.search')} kbd={null} size="sm" />
        <div className="om-research-chips" role="group" aria-label={t('research.list.filters')}>
          {KIND_FILTERS.map((kind) => (
            <Chip key={kind} selected={filter === kind} onToggle={() => setFilter(kind)}>
              {t(`research.list.filter.${kind}`)}
            </Chip>
          ))}
        </div>
        <Select
          size="sm"
          label={t('research.list.sort')}
          value={sort}
          onChange={(event) => setSort(event.target.value as SourceSort)}
          options={SORTS.map((value) => ({ value, label: t(`research.list.sorts.${value}`) }))}
        />
      </div>
      {sources.length === 0 ? (
        <EmptyState icon="book-marked" headingLevel={3} title={t('research.list.emptyTitle')}>
          {t('research.list.emptyBody')}
        </EmptyState>
      ) : shown.length === 0 ? (
        <p className="om-caption om-muted" role="status">
          {t('research.list.noMatch')}
        </p>
      ) : (
        shown.map((source) => (
          <SourceItem
            key={source.id}
            s={{ type: source.kind, title: source.title, meta: detail(source), tag: source.tags[0] }}
            selected={source.id === selectedId}
            onSelect={() => onSelect(source.id)}
          />
        ))
      )}
    </>
  );
}
