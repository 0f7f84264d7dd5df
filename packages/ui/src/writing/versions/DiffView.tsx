import { useFormat, useT } from '@ombrail/i18n/react';
import { Badge } from '../../base/display';
import { Icon } from '../../Icon';
import type { DiffSegment } from './types';

export interface DiffViewProps {
  /** Label of the older version. */
  left?: string;
  /** Label of the newer version. */
  right?: string;
  mode?: 'inline' | 'side';
  blocks?: readonly (readonly DiffSegment[])[];
  /** Words added; without it no total shows. */
  added?: number;
  /** Words removed; without it no total shows. */
  removed?: number;
}

/** One compared paragraph; `drop` leaves out one kind of change (a side column). */
function Paragraph({ segments, drop }: { segments: readonly DiffSegment[]; drop?: 'add' | 'del' }) {
  return (
    <p>
      {segments.map(([text, change], index) =>
        drop !== undefined && change === drop ? null : change === 'add' ? (
          <ins key={index} className="om-d-add">
            {text}
          </ins>
        ) : change === 'del' ? (
          <del key={index} className="om-d-del">
            {text}
          </del>
        ) : (
          text
        ),
      )}
    </p>
  );
}

const NO_BLOCKS: readonly (readonly DiffSegment[])[] = [];

export function DiffView({ left, right, mode = 'inline', blocks = NO_BLOCKS, added, removed }: DiffViewProps) {
  const t = useT();
  const format = useFormat();
  const newer = right ?? t('ui.diffView.current');
  const hasLeft = left !== undefined && left !== '';
  let body;
  if (blocks.length === 0) body = <p className="om-muted">{t('ui.diffView.empty')}</p>;
  else if (mode === 'side') {
    body = (
      <div className="om-diff-side">
        <div role="group" aria-label={hasLeft ? left : t('ui.diffView.before')}>
          {blocks.map((segments, index) => (
            <Paragraph key={index} segments={segments} drop="add" />
          ))}
        </div>
        <div role="group" aria-label={newer}>
          {blocks.map((segments, index) => (
            <Paragraph key={index} segments={segments} drop="del" />
          ))}
        </div>
      </div>
    );
  } else body = blocks.map((segments, index) => <Paragraph key={index} segments={segments} />);

  return (
    <div className="om-diff">
      <div className="om-diff-head">
        {hasLeft && (
          <>
            <Badge>{left}</Badge>
            <Icon name="arrow-right" size={16} />
          </>
        )}
        <Badge tone="primary">{newer}</Badge>
        {(added !== undefined || removed !== undefined) && (
          <span className="om-row om-diff-totals">
            {added !== undefined && <span className="om-diff-legend om-diff-legend--add">+ {format.number(added)}</span>}
            {removed !== undefined && <span className="om-diff-legend om-diff-legend--del">− {format.number(removed)}</span>}
          </span>
        )}
      </div>
      <div className="om-diff-body">{body}</div>
    </div>
  );
}
