import { APP_NAME } from '@ombrail/i18n';
import { useT } from '@ombrail/i18n/react';
import type { CSSProperties } from 'react';
import { Icon } from '../Icon';
import { coverColors } from '../types';
import { cx } from '../utils';

export type LogoTone = 'blue' | 'ink' | 'white';

/** The logotype: a notched-ribbon mark and the name, drawn in the current colour. */
export function Logo({ height = 26, tone = 'blue', label = APP_NAME }: { height?: number; tone?: LogoTone; label?: string }) {
  return (
    <svg
      className={cx('om-logo', `om-logo--${tone}`)}
      role="img"
      aria-label={label}
      height={height}
      width={(height * 132) / 28}
      viewBox="0 0 132 28"
    >
      <rect x="1" y="1" width="26" height="26" rx="6" fill="currentColor" />
      <path d="M17 1h5v10l-2.5-2-2.5 2z" fill="var(--surface, #fff)" opacity=".9" />
      <text x="8" y="21" fontFamily="var(--font-serif)" fontSize="17" fontWeight="600" fill="var(--surface, #fff)">
        {label.charAt(0)}
      </text>
      <text x="34" y="21" fontFamily="var(--font-serif)" fontSize="20" fontWeight="600" fill="currentColor">
        {label}
      </text>
    </svg>
  );
}

export function AppIcon({ size = 56 }: { size?: number }) {
  return (
    <span
      className="om-appicon"
      role="img"
      aria-label={APP_NAME}
      style={{ width: size, height: size, borderRadius: size * 0.22, fontSize: size * 0.62 }}
    >
      <span aria-hidden="true">{APP_NAME.charAt(0)}</span>
      <svg aria-hidden="true" viewBox="0 0 10 30" className="om-appicon-mark">
        <path d="M0 0h10v30l-5-5-5 5z" fill="#a9501f" />
      </svg>
    </span>
  );
}

export interface RuledMotifProps {
  lines?: number;
  margin?: boolean;
  className?: string;
  style?: CSSProperties;
}

/** Decorative notebook paper, anchored right and cut to fit its box. */
export function RuledMotif({ lines = 5, margin = true, className, style }: RuledMotifProps) {
  return (
    <svg className={cx('om-ruled', className)} style={style} viewBox="0 0 400 240" preserveAspectRatio="xMaxYMid slice" aria-hidden="true">
      {Array.from({ length: lines }, (_, i) => (
        <line key={i} className="om-ruled-line" x1="0" x2="400" y1={48 + 36 * i} y2={48 + 36 * i} />
      ))}
      {margin && (
        <>
          <line className="om-ruled-margin" x1="300" x2="300" y1="0" y2="240" />
          <path className="om-ruled-ribbon" d="M340 0h14v44l-7-6-7 6z" />
        </>
      )}
    </svg>
  );
}

export type CoverSize = 'xs' | 'sm' | 'md' | 'lg';

export interface BookCoverProps {
  title?: string;
  author?: string;
  tone?: string;
  size?: CoverSize;
  scanned?: boolean;
}

/** A generated cover that stands in until the author imports one. */
export function BookCover({ title, author, tone = 'blue', size = 'md', scanned = false }: BookCoverProps) {
  const t = useT();
  const shown = title !== undefined && title.trim() !== '' ? title : t('ui.bookCover.untitled');
  const colors = coverColors(tone);
  return (
    <div
      className={cx('om-cover', `om-cover--${size}`)}
      role="img"
      aria-label={t('ui.bookCover.label', { title: shown })}
      style={{ background: colors.background, color: colors.text }}
    >
      <span className="om-cover-rules" aria-hidden="true" />
      <bdi className="om-cover-title">{shown}</bdi>
      {author !== undefined && author !== '' && size !== 'xs' && <span className="om-cover-author">{author}</span>}
      {scanned && (
        <span className="om-cover-tag">
          <Icon name="scan-line" size={12} />
          {t('ui.bookCover.scan')}
        </span>
      )}
      <span className="om-cover-rules om-cover-rules--bottom" aria-hidden="true" />
    </div>
  );
}
