import { useFormat, useT } from '@ombrail/i18n/react';
import { useId, type ReactNode } from 'react';
import { RuledMotif } from '../base/brand';
import { fillShare } from '../base/display';
import { Icon } from '../Icon';
import type { IconName } from '../icons';
import { cx } from '../utils';

export interface StatCardProps {
  label: ReactNode;
  value: ReactNode;
  /** Change in percentage points. */
  delta?: number;
  icon?: IconName;
  brand?: boolean;
  period?: string;
  hint?: ReactNode;
}

export function StatCard({ label, value, delta, icon = 'activity', brand = false, period, hint }: StatCardProps) {
  const t = useT();
  const format = useFormat();
  const up = delta !== undefined && delta >= 0;
  return (
    <div className={cx('om-kpi', brand && 'om-kpi--brand')}>
      {brand && <RuledMotif lines={3} margin={false} />}
      <div className="om-kpi-head">
        <span className="om-grow">{label}</span>
        <span className="om-kpi-ico">
          <Icon name={icon} size={18} />
        </span>
      </div>
      <div className="om-kpi-value">{value}</div>
      {delta !== undefined ? (
        <div className={cx('om-kpi-delta', up ? 'om-kpi-delta--up' : 'om-kpi-delta--down')}>
          <Icon name={up ? 'trending-up' : 'trending-down'} size={16} />
          <span>{t('ui.statCard.delta', { sign: up ? '+' : '\u2212', value: format.number(Math.abs(delta)) })}</span>
          <span className="om-kpi-hint">{period ?? t('ui.statCard.period')}</span>
        </div>
      ) : (
        hint !== undefined && <div className="om-kpi-hint">{hint}</div>
      )}
    </div>
  );
}

export interface MeterProps {
  label: ReactNode;
  value: number;
  max?: number;
  /** The shown value; by default the formatted value. */
  display?: string;
  tone?: 'success' | 'warning' | 'accent';
}

export function Meter({ label, value, max = 100, display, tone = 'success' }: MeterProps) {
  const format = useFormat();
  const text = display ?? format.number(value);
  const labelId = useId();
  return (
    <div className={cx('om-meter', `om-meter--${tone}`)}>
      <div className="om-meter-top">
        <span id={labelId}>{label}</span>
        <span className="om-num">{text}</span>
      </div>
      <div className="om-progress" role="meter" aria-labelledby={labelId} aria-valuenow={value} aria-valuemin={0} aria-valuemax={max} aria-valuetext={text}>
        <span style={{ width: `${fillShare(value, max) * 100}%` }} />
      </div>
    </div>
  );
}
