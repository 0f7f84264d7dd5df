import { useFormat, useT } from '@ombrail/i18n/react';
import { useMemo, useRef, useState, type ReactNode, type RefObject } from 'react';
import { useFloating, type FloatingAnchor } from '../base/floating';
import { cx } from '../utils';

/**
 * The bubble over a chart's point, given as shares of the drawing's width and
 * height: above it, below it when the window has no room above, and moved
 * along to stay whole in the window.
 */
function ChartTip({ chart, at, children }: { chart: RefObject<SVGSVGElement | null>; at: { x: number; y: number }; children: ReactNode }) {
  const point = useRef(at);
  point.current = at;
  const anchor = useMemo<RefObject<FloatingAnchor>>(
    () => ({
      current: {
        getBoundingClientRect: () => {
          const box = chart.current?.getBoundingClientRect();
          const x = (box?.left ?? 0) + point.current.x * (box?.width ?? 0);
          const y = (box?.top ?? 0) + point.current.y * (box?.height ?? 0);
          return { x, y, left: x, right: x, top: y, bottom: y, width: 0, height: 0 };
        },
        get contextElement() {
          return chart.current ?? undefined;
        },
      },
    }),
    [chart],
  );
  const bubble = useFloating<HTMLDivElement>(anchor, true, { placement: 'top', gap: 6, strategy: 'absolute' });
  return (
    <div ref={bubble.ref} className="om-tip-bubble om-chart-tip" style={bubble.style} aria-hidden="true">
      {children}
    </div>
  );
}

/** The top of a chart's scale: 1, 2, 5 or 10 times the power of ten below the maximum. */
export function niceMax(max: number): number {
  const v = Number.isFinite(max) && max > 0 ? max : 0;
  const p = 10 ** Math.floor(Math.log10(v === 0 ? 1 : v));
  const n = v / p;
  return ([1, 2, 5, 10].find((step) => step >= n) ?? 10) * p;
}

// A label's text is 11 units high in the chart's own units (the chart scales as
// a whole): about 0.6 of that a character, and a gap between two labels.
const LABEL_CHAR = 6.6;
const LABEL_GAP = 8;

/**
 * How far apart the written labels are: every k-th, with k such that at most
 * `most` are written and the widest label fits the room between two written
 * ones (`spacing` apart, in the chart's units), so no two labels run together.
 */
export function labelStep(count: number, most: number, labels: readonly string[], spacing: number): number {
  const widest = Math.max(0, ...labels.map((label) => [...label].length)) * LABEL_CHAR + LABEL_GAP;
  return Math.max(1, Math.ceil(count / most), spacing > 0 ? Math.ceil(widest / spacing) : 1);
}

/** Indices of the labels written under a chart: every k-th from the first. */
export function labelsFromFirst(count: number, k: number): number[] {
  return Array.from({ length: count }, (_, i) => i).filter((i) => i % k === 0);
}

/** Every k-th counted back from the last, so the most recent always shows. */
export function labelsFromLast(count: number, k: number): number[] {
  return Array.from({ length: count }, (_, i) => i).filter((i) => (count - 1 - i) % k === 0);
}

const valueOf = (data: readonly number[], i: number): number => {
  const v = data[i];
  return typeof v === 'number' && Number.isFinite(v) ? v : 0;
};

export interface ChartSeries {
  name: string;
  data: readonly number[];
}

type Format = (value: number) => string;

function useValueFormat(format: Format | undefined): Format {
  const formatter = useFormat();
  return format ?? formatter.number;
}

const LINE_WIDTH = 640;
const LINE_LEFT = 52;
const LINE_RIGHT = 12;
const LINE_TOP = 12;

export interface LineChartProps {
  labels: readonly string[];
  series: readonly ChartSeries[];
  height?: number;
  format?: Format;
  title: string;
}

export function LineChart({ labels, series, height = 220, format, title }: LineChartProps) {
  const t = useT();
  const fmt = useValueFormat(format);
  const [hover, setHover] = useState<number | null>(null);
  const drawing = useRef<SVGSVGElement>(null);
  const shown = series.slice(0, 3);
  const count = labels.length;
  const top = niceMax(Math.max(0, ...shown.flatMap((s) => labels.map((_, i) => valueOf(s.data, i)))));
  const plot = height - 40;
  const x = (i: number) => (count <= 1 ? LINE_LEFT + (LINE_WIDTH - LINE_LEFT - LINE_RIGHT) / 2 : LINE_LEFT + (i * (LINE_WIDTH - LINE_LEFT - LINE_RIGHT)) / (count - 1));
  const y = (v: number) => LINE_TOP + (1 - v / top) * plot;
  const band = (LINE_WIDTH - LINE_LEFT) / Math.max(1, count);
  const path = (data: readonly number[]) => labels.map((_, i) => `${i === 0 ? 'M' : 'L'}${x(i)} ${y(valueOf(data, i))}`).join(' ');
  return (
    <div className="om-chart-wrap" onMouseLeave={() => setHover(null)}>
      <div className="om-legend" aria-hidden="true">
        {shown.map((s, index) => (
          <span key={index} className={`om-legend-${index + 1}`}>
            {s.name}
          </span>
        ))}
      </div>
      <svg ref={drawing} className="om-chart" viewBox={`0 0 ${LINE_WIDTH} ${height}`} role="img" aria-label={title}>
        {[0, top / 2, top].map((v) => (
          <g key={v}>
            <line className="om-grid" x1={LINE_LEFT} x2={LINE_WIDTH - LINE_RIGHT} y1={y(v)} y2={y(v)} />
            <text x={LINE_LEFT - 8} y={y(v)} textAnchor="end" dominantBaseline="middle">
              {fmt(v)}
            </text>
          </g>
        ))}
        {labelsFromFirst(count, labelStep(count, 7, labels, count <= 1 ? 0 : (LINE_WIDTH - LINE_LEFT - LINE_RIGHT) / (count - 1))).map((i) => (
          <text key={i} className="om-chart-label" x={x(i)} y={height - 8} textAnchor="middle">
            {labels[i]}
          </text>
        ))}
        {shown[2] !== undefined && (
          <g className="om-l3">
            <path d={path(shown[2].data)} fill="none" />
            {labels.map((_, i) => (
              <rect key={i} x={x(i) - 3} y={y(valueOf(shown[2]!.data, i)) - 3} width="6" height="6" />
            ))}
          </g>
        )}
        {shown[1] !== undefined && <path className="om-s2" d={path(shown[1].data)} fill="none" />}
        {shown[0] !== undefined && <path className="om-s1" d={path(shown[0].data)} fill="none" />}
        {hover !== null &&
          shown.map((s, index) =>
            index === 2 ? (
              <rect key={index} className="om-l3-dot" x={x(hover) - 5} y={y(valueOf(s.data, hover)) - 5} width="10" height="10" />
            ) : (
              <circle key={index} className={`om-dot${index + 1}`} cx={x(hover)} cy={y(valueOf(s.data, hover))} r="5" />
            ),
          )}
        {labels.map((_, i) => (
          <rect key={i} className="om-chart-band" x={x(i) - band / 2} y={0} width={band} height={height} onMouseEnter={() => setHover(i)} />
        ))}
      </svg>
      {hover !== null && (
        <ChartTip chart={drawing} at={{ x: x(hover) / LINE_WIDTH, y: 0 }}>
          <strong>{labels[hover]}</strong>
          {shown.map((s, index) => (
            <span key={index} className="om-between">
              <span>{s.name}</span>
              <span className="om-num">{fmt(valueOf(s.data, hover))}</span>
            </span>
          ))}
        </ChartTip>
      )}
      <table className="om-sr">
        <caption>{title}</caption>
        <thead>
          <tr>
            <th scope="col">{t('ui.lineChart.period')}</th>
            {shown.map((s, index) => (
              <th key={index} scope="col">
                {s.name}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {labels.map((label, i) => (
            <tr key={i}>
              <th scope="row">{label}</th>
              {shown.map((s, index) => (
                <td key={index}>{fmt(valueOf(s.data, i))}</td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

const BAR_WIDTH = 420;
const BAR_LEFT = 44;
const BAR_TOP = 16;
const BAR_BOTTOM = 28;

/** A bar from the base up to its top, only the top corners rounded. */
function barPath(x: number, y: number, width: number, height: number): string {
  const r = Math.min(4, width / 2, height);
  return `M${x} ${y + height}V${y + r}Q${x} ${y} ${x + r} ${y}H${x + width - r}Q${x + width} ${y} ${x + width} ${y + r}V${y + height}Z`;
}

export interface BarChartProps {
  labels: readonly string[];
  data: readonly number[];
  goal?: number;
  height?: number;
  format?: Format;
  title: string;
}

export function BarChart({ labels, data, goal, height = 200, format, title }: BarChartProps) {
  const t = useT();
  const fmt = useValueFormat(format);
  const [hover, setHover] = useState<number | null>(null);
  const drawing = useRef<SVGSVGElement>(null);
  const count = Math.max(labels.length, data.length);
  const values = Array.from({ length: count }, (_, i) => valueOf(data, i));
  const hasGoal = goal !== undefined && Number.isFinite(goal);
  const top = niceMax(Math.max(0, hasGoal ? goal : 0, ...values));
  const plot = height - BAR_TOP - BAR_BOTTOM;
  const y = (v: number) => BAR_TOP + (1 - v / top) * plot;
  const slot = (BAR_WIDTH - BAR_LEFT) / Math.max(1, count);
  const barX = (i: number) => BAR_LEFT + i * slot + 0.2 * slot;
  return (
    <div className="om-chart-wrap" onMouseLeave={() => setHover(null)}>
      <svg ref={drawing} className="om-chart" viewBox={`0 0 ${BAR_WIDTH} ${height}`} role="img" aria-label={title}>
        {[0, top / 2, top].map((v) => (
          <g key={v}>
            <line className="om-grid" x1={BAR_LEFT} x2={BAR_WIDTH} y1={y(v)} y2={y(v)} />
            <text x={BAR_LEFT - 6} y={y(v)} textAnchor="end" dominantBaseline="middle">
              {fmt(v)}
            </text>
          </g>
        ))}
        {values.map((v, i) =>
          v > 0 ? (
            <path
              key={i}
              className={cx('om-bar', hasGoal && v >= goal && 'om-bar--goal')}
              d={barPath(barX(i), y(v), 0.6 * slot, y(0) - y(v))}
              opacity={hover !== null && hover !== i ? 0.45 : undefined}
            />
          ) : null,
        )}
        {labelsFromLast(count, labelStep(count, 12, labels, slot)).map((i) => (
          <text key={i} className="om-chart-label" x={barX(i) + 0.3 * slot} y={height - 8} textAnchor="middle">
            {labels[i]}
          </text>
        ))}
        {hasGoal && (
          <g>
            <line className="om-goal-line" x1={BAR_LEFT} x2={BAR_WIDTH} y1={y(goal)} y2={y(goal)} />
            <text className="om-goal-label" x={BAR_WIDTH} y={y(goal) - 4} textAnchor="end">
              {t('ui.barChart.goal', { value: fmt(goal) })}
            </text>
          </g>
        )}
        {values.map((_, i) => (
          <rect key={i} className="om-chart-band" x={BAR_LEFT + i * slot} y={0} width={slot} height={height} onMouseEnter={() => setHover(i)} />
        ))}
      </svg>
      {hover !== null && (
        <ChartTip chart={drawing} at={{ x: (barX(hover) + 0.3 * slot) / BAR_WIDTH, y: y(values[hover]!) / height }}>
          {labels[hover]} · <strong>{fmt(values[hover]!)}</strong>
        </ChartTip>
      )}
      <table className="om-sr">
        <caption>{hasGoal ? t('ui.barChart.captionGoal', { title, value: fmt(goal) }) : title}</caption>
        <thead>
          <tr>
            <th scope="col">{t('ui.barChart.period')}</th>
            <th scope="col">{t('ui.barChart.value')}</th>
          </tr>
        </thead>
        <tbody>
          {values.map((v, i) => (
            <tr key={i}>
              <th scope="row">{labels[i]}</th>
              <td>{fmt(v)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

/** Each cell's intensity, 0 to 3; the most recent day is always the last cell. */
export function streakLevels(days: readonly number[], cells: number): number[] {
  const offset = days.length - cells;
  return Array.from({ length: cells }, (_, i) => {
    const v = days[offset + i];
    return typeof v === 'number' && Number.isFinite(v) ? Math.min(3, Math.max(0, Math.round(v))) : 0;
  });
}

/** Consecutive non-empty cells at the end. */
export function currentStreak(levels: readonly number[]): number {
  let n = 0;
  for (let i = levels.length - 1; i >= 0 && levels[i]! > 0; i -= 1) n += 1;
  return n;
}

export interface StreakCalendarProps {
  weeks?: number;
  days: readonly number[];
  streak?: number;
}

export function StreakCalendar({ weeks = 18, days, streak }: StreakCalendarProps) {
  const t = useT();
  const levels = streakLevels(days, weeks * 7);
  return (
    <div className="om-streak">
      <div
        className="om-streak-grid"
        role="img"
        aria-label={t('ui.streakCalendar.label', { weeks, streak: streak ?? currentStreak(levels) })}
        style={{ gridTemplateColumns: `repeat(${weeks}, 1fr)` }}
      >
        {levels.map((level, i) => (
          <span key={i} className={`om-streak-l${level}`} />
        ))}
      </div>
      <div className="om-streak-legend" aria-hidden="true">
        {t('ui.streakCalendar.less')}
        {[0, 1, 2, 3].map((level) => (
          <span key={level} className={`om-streak-l${level}`} />
        ))}
        {t('ui.streakCalendar.more')}
      </div>
    </div>
  );
}
