// The filter bar: chips per criterion, an entity, a text; every change drops
// the applied-collection mark.
import { filterChoices, SCENE_STATUSES, type LabelIndex, type ProjectStructure, type SceneFilter } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Button, Chip, Input, Select } from '@ombrail/ui';
import { useMemo, type ReactNode } from 'react';
import { useWorld } from '../../lib/hooks';
import { activeCount } from './filters';
import { PlanCollections } from './PlanCollections';
import type { PlanFilterState } from './usePlanFilter';

type ListKey = 'statuses' | 'labels' | 'povs' | 'keywords';

function toggled<T>(list: readonly T[] | undefined, value: T): T[] {
  const current = list ?? [];
  return current.includes(value) ? current.filter((item) => item !== value) : [...current, value];
}

/** The filter with one criterion replaced; an empty list or text removes it. */
function withCriterion(filter: SceneFilter, key: keyof SceneFilter, value: unknown[] | string): SceneFilter {
  const next: Record<string, unknown> = { ...filter };
  if (value.length === 0) delete next[key];
  else next[key] = value;
  return next as SceneFilter;
}

export interface PlanFiltersProps {
  id: string;
  projectId: string;
  structure: ProjectStructure;
  version: number;
  plan: PlanFilterState;
}

export function PlanFilters({ id, projectId, structure, version, plan }: PlanFiltersProps) {
  const t = useT();
  const { world, version: worldVersion } = useWorld(projectId);
  const choices = useMemo(() => filterChoices(structure), [structure, version]);
  const entities = useMemo(
    () => (world ? world.entities() : []),
    [world, worldVersion],
  );
  const { filter, setFilter } = plan;
  const entityId = filter.entityIds?.[0] ?? '';
  const unknownEntity = world !== undefined && world !== null && entityId !== '' && !entities.some((entity) => entity.id === entityId);
  const set = (key: keyof SceneFilter, value: unknown[] | string) => setFilter(withCriterion(filter, key, value));
  const toggle = <T,>(key: ListKey, value: T) => set(key, toggled(filter[key] as T[] | undefined, value));
  const has = (key: ListKey, value: string | number) => (filter[key] as (string | number)[] | undefined)?.includes(value) ?? false;

  const group = (legend: string, key: ListKey, values: readonly (string | number)[], label: (value: string | number) => ReactNode) => (
    <fieldset className="om-plan-chips">
      <legend className="om-caption om-muted">{legend}</legend>
      {values.map((value) => (
        <Chip key={String(value)} selected={has(key, value)} onToggle={() => toggle(key, value)}>
          {label(value)}
        </Chip>
      ))}
    </fieldset>
  );

  return (
    <section id={id} className="om-plan-filters" aria-label={t('plan.filters.title')}>
      <div className="om-plan-filter-row">
        {group(t('plan.filters.status'), 'statuses', SCENE_STATUSES, (s) => t(`ui.status.${s}`))}
        {choices.labels.length > 0 &&
          group(t('plan.filters.labelGroup'), 'labels', choices.labels, (n) => (
            <>
              <span className="om-dot" style={{ color: `var(--label-${n as LabelIndex})` }} aria-hidden="true" /> {t(`project.labels.${n}`)}
            </>
          ))}
        {choices.povs.length > 0 && group(t('plan.filters.pov'), 'povs', choices.povs, (p) => p)}
        {choices.keywords.length > 0 && group(t('plan.filters.keyword'), 'keywords', choices.keywords, (k) => k)}
      </div>
      <div className="om-plan-filter-row">
        <div className="om-field">
          <Select
            size="sm"
            label={t('plan.filters.entity')}
            value={entityId}
            error={unknownEntity ? t('plan.filters.unknownEntityHint') : undefined}
            onChange={(event) => set('entityIds', event.target.value === '' ? [] : [event.target.value])}
            options={[
              { value: '', label: t('plan.filters.anyEntity') },
              // A sheet the address names but the project lacks stays chosen, said to be missing.
              ...(entityId !== '' && !entities.some((entity) => entity.id === entityId)
                ? [{ value: entityId, label: world ? t('plan.filters.unknownEntity') : '…' }]
                : []),
              ...entities.map((entity) => ({ value: entity.id, label: entity.name })),
            ]}
          />
          {unknownEntity && (
            <Button size="sm" variant="ghost" icon="x" className="om-field-add" onClick={() => set('entityIds', [])}>
              {t('plan.filters.clearEntity')}
            </Button>
          )}
        </div>
        <Input
          size="sm"
          type="search"
          label={t('plan.filters.text')}
          placeholder={t('plan.filters.textPlaceholder')}
          value={filter.text ?? ''}
          onChange={(event) => set('text', event.target.value)}
        />
      </div>
      <div className="om-plan-filter-row">
        <PlanCollections projectId={projectId} plan={plan} />
        <Button size="sm" variant="ghost" icon="x" disabled={activeCount(filter) === 0} onClick={plan.clear}>
          {t('plan.filters.clear')}
        </Button>
      </div>
    </section>
  );
}
