import { useT } from '@ombrail/i18n/react';
import type { CSSProperties } from 'react';
import { cx } from '../utils';
import type { TimelineDay, TimelineLane, TimelineScene } from './types';

export interface TimelineProps {
  scenes?: readonly TimelineScene[];
  /** Default: one lane per point of view, in order of first appearance. */
  lanes?: readonly TimelineLane[];
  /** Default: the scenes' days, ascending. */
  days?: readonly TimelineDay[];
  /** The highlighted scene; else the scene marked active. */
  selected?: string;
  /** When given, scenes are buttons that open them. */
  onOpen?: (id: string) => void;
}

/** The sheet lays out this many day columns; any other count gets its own template. */
const SHEET_DAYS = 4;
const LANE_PX = 120;
const DAY_PX = 180;

const colour = (label: number | null | undefined) => (label ? `var(--label-${label})` : 'var(--line-strong)');

/** Scenes by point of view (rows) and story day (columns). */
export function Timeline({ scenes = [], lanes, days, selected, onOpen }: TimelineProps) {
  const t = useT();
  if (scenes.length === 0) return <p className="om-muted">{t('ui.timeline.empty')}</p>;
  const rows: readonly TimelineLane[] =
    lanes ??
    [...new Set(scenes.map((scene) => scene.pov))].map((pov) => ({
      pov,
      label: scenes.find((scene) => scene.pov === pov)?.label ?? 1,
    }));
  const columns: readonly TimelineDay[] =
    days ?? [...new Set(scenes.map((scene) => scene.day))].sort((a, b) => a - b).map((n) => ({ id: n, label: t('ui.timeline.day', { n }) }));
  const highlighted = selected ?? scenes.find((scene) => scene.active === true)?.id;
  const count = Math.max(columns.length, 1);
  const cells = new Map<string, TimelineScene[]>();
  for (const scene of scenes) {
    const key = `${scene.day}\u0000${scene.pov}`;
    const list = cells.get(key);
    if (list === undefined) cells.set(key, [scene]);
    else list.push(scene);
  }
  const template: CSSProperties | undefined =
    columns.length === SHEET_DAYS
      ? undefined
      : { gridTemplateColumns: `${LANE_PX}px repeat(${count}, minmax(${DAY_PX}px, 1fr))`, minWidth: LANE_PX + DAY_PX * count };

  return (
    <div className="om-timeline" role="table" aria-label={t('ui.timeline.label')}>
      <div className="om-tl-row om-tl-head" role="row" style={template}>
        <div className="om-tl-lane" role="columnheader">
          {t('ui.timeline.pov')}
        </div>
        {columns.map((day) => (
          <div key={day.id} className="om-tl-day" role="columnheader">
            {day.label}
          </div>
        ))}
      </div>
      {rows.map((lane) => (
        <div key={lane.pov} className="om-tl-row" role="row" style={template}>
          <div className="om-tl-lane" role="rowheader">
            <span className="om-dot" aria-hidden="true" style={{ background: colour(lane.label) }} /> {lane.name ?? lane.pov}
          </div>
          {columns.map((day) => (
            <div key={day.id} className="om-tl-cell" role="cell">
              {(cells.get(`${day.id}\u0000${lane.pov}`) ?? []).map((scene) => {
                const on = scene.id === highlighted;
                const className = cx('om-tl-event', on && 'om-tl-event--on');
                const style = { '--lc': colour(scene.label) } as CSSProperties;
                const body = (
                  <>
                    <span className="om-caption om-muted">{scene.time}</span>
                    <strong>{scene.title}</strong>
                  </>
                );
                return onOpen === undefined ? (
                  <div key={scene.id} className={className} style={style}>
                    {body}
                  </div>
                ) : (
                  <button
                    key={scene.id}
                    type="button"
                    className={className}
                    style={style}
                    aria-current={on ? 'true' : undefined}
                    onClick={() => onOpen(scene.id)}
                  >
                    {body}
                  </button>
                );
              })}
            </div>
          ))}
        </div>
      ))}
    </div>
  );
}
