import { useFormat, useT } from '@ombrail/i18n/react';
import { memo, useId, useMemo, useRef } from 'react';
import { IconButton } from '../base/actions';
import { StatusDot } from '../base/display';
import { Icon } from '../Icon';
import type { LabelIndex, Status } from '../types';
import { cx } from '../utils';
import { indentLevel } from './binder';
import { InlineText } from './InlineText';
import { OUTLINE_COLUMNS, TEXT_COLUMNS, type OutlineColumnId, type OutlinePatch, type OutlineTableRow, type ProjectLabel } from './types';

export const STATUSES: readonly Status[] = ['idea', 'draft', 'revised', 'final'];

const DEFAULT_COLUMNS: readonly OutlineColumnId[] = ['title', 'synopsis', 'status', 'label', 'pov', 'words'];
// Shared defaults, so that rows drawn from them stay equal from one render to the next.
const NO_LABELS: readonly ProjectLabel[] = [];
const NO_POVS: readonly string[] = [];
// Fixed widths of the narrow columns; the title takes the rest, never less
// than a readable width: past that the table scrolls sideways in its frame.
const COLUMN_WIDTHS: Partial<Record<OutlineColumnId, number>> = { status: 160, label: 160, pov: 150, when: 150, words: 90, goal: 110, keywords: 170, entities: 170 };
const OUTLINE_TITLE_MIN = 280;

export interface OutlineTableProps {
  rows: readonly OutlineTableRow[];
  /** Visible columns; the title is always shown and the synopsis under it. */
  columns?: readonly OutlineColumnId[];
  labels?: readonly ProjectLabel[];
  /** Points of view offered while typing. */
  povs?: readonly string[];
  selected?: string;
  /** Without it the table is read-only. */
  onChange?: (id: string, patch: OutlinePatch) => void;
  onOpen?: (id: string) => void;
}

/** The label's name: its project name, else its number. */
export function useLabelName(labels: readonly ProjectLabel[]) {
  const t = useT();
  return (label: LabelIndex) => labels.find((entry) => entry.id === label)?.name ?? t('ui.outliner.label', { n: label });
}

/** A label as a dot in its colour and its name. */
export function LabelName({ label, name }: { label: LabelIndex; name: string }) {
  return (
    <span className="om-row" style={{ gap: 6 }}>
      <span className="om-dot" aria-hidden="true" style={{ background: `var(--label-${label})` }} />
      {name}
    </span>
  );
}

/** The editable outline: one row per scene or container, edited in place. */
export function OutlineTable({ rows, columns = DEFAULT_COLUMNS, labels = NO_LABELS, povs = NO_POVS, selected, onChange, onOpen }: OutlineTableProps) {
  const t = useT();
  const listId = useId();
  const shown = useMemo(() => OUTLINE_COLUMNS.filter((c) => c !== 'title' && c !== 'synopsis' && columns.includes(c)), [columns]);
  const synopsis = columns.includes('synopsis');
  // Rows keep the same callbacks while the caller's change, so unchanged rows are not redrawn.
  const latest = useRef({ onChange, onOpen });
  latest.current = { onChange, onOpen };
  const report = useMemo(() => (id: string, patch: OutlinePatch) => latest.current.onChange?.(id, patch), []);
  const open = useMemo(() => (id: string) => latest.current.onOpen?.(id), []);

  return (
    <div className="om-table-wrap">
      <table className="om-table om-outliner om-outliner--fixed" style={{ minWidth: shown.reduce((sum, c) => sum + (COLUMN_WIDTHS[c] ?? 0), OUTLINE_TITLE_MIN) }}>
        <caption className="om-sr">{t('ui.outliner.caption')}</caption>
        <colgroup>
          <col />
          {shown.map((c) => (
            <col key={c} style={{ width: COLUMN_WIDTHS[c] }} />
          ))}
        </colgroup>
        <thead>
          <tr>
            <th scope="col">{t(synopsis ? 'ui.outliner.title' : 'ui.outlineTable.titleOnly')}</th>
            {shown.map((c) => (
              <th key={c} scope="col" className={c === 'words' ? 'om-tnum' : undefined}>
                {t(`ui.outlineTable.columns.${c}`)}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.length === 0 ? (
            <tr>
              <td colSpan={shown.length + 1} className="om-muted">
                {t('ui.outliner.empty')}
              </td>
            </tr>
          ) : (
            rows.map((row) => (
              <OutlineRowView
                key={row.id}
                row={row}
                shown={shown}
                synopsis={synopsis}
                labels={labels}
                listId={povs.length > 0 ? listId : undefined}
                selected={row.id === selected}
                onChange={onChange === undefined ? undefined : report}
                onOpen={onOpen === undefined ? undefined : open}
              />
            ))
          )}
        </tbody>
      </table>
      {povs.length > 0 && (
        <datalist id={listId}>
          {povs.map((pov) => (
            <option key={pov} value={pov} />
          ))}
        </datalist>
      )}
    </div>
  );
}

interface RowProps {
  row: OutlineTableRow;
  shown: readonly OutlineColumnId[];
  synopsis: boolean;
  labels: readonly ProjectLabel[];
  listId: string | undefined;
  selected: boolean;
  onChange?: (id: string, patch: OutlinePatch) => void;
  onOpen?: (id: string) => void;
}

const OutlineRowView = memo(function OutlineRowView({ row, shown, synopsis, labels, listId, selected, onChange, onOpen }: RowProps) {
  const t = useT();
  const format = useFormat();
  const labelName = useLabelName(labels);
  const scene = row.kind === 'scene';
  const edit = onChange === undefined ? undefined : (patch: OutlinePatch) => onChange(row.id, patch);
  const title = { title: row.title };
  const titleCommit =
    edit === undefined
      ? undefined
      : (text: string) => {
          // A title is never emptied from here.
          if (text !== '') edit({ title: text });
        };

  const cell = (c: OutlineColumnId) => {
    if (c === 'words') return row.words > 0 ? format.number(row.words) : '—';
    if (TEXT_COLUMNS.includes(c)) return row.cells?.[c] ?? '';
    if (!scene) return null;
    if (c === 'status') {
      return edit === undefined ? (
        <StatusDot status={row.status} />
      ) : (
        <CellSelect
          label={t('ui.outlineTable.statusOf', title)}
          value={row.status}
          options={STATUSES.map((s) => ({ value: s, label: t(`ui.status.${s}`) }))}
          onChange={(value) => edit({ status: value as Status })}
        />
      );
    }
    if (c === 'label') {
      if (edit === undefined) return row.label === null ? null : <LabelName label={row.label} name={labelName(row.label)} />;
      return (
        <CellSelect
          label={t('ui.outlineTable.labelOf', title)}
          value={row.label === null ? '' : String(row.label)}
          options={[{ value: '', label: t('ui.inspector.noLabel') }, ...labels.map((l) => ({ value: String(l.id), label: l.name }))]}
          onChange={(value) => edit({ label: value === '' ? null : (Number(value) as LabelIndex) })}
        />
      );
    }
    if (c === 'pov') {
      return edit === undefined ? (
        row.pov
      ) : (
        <InlineText value={row.pov} label={t('ui.outlineTable.povOf', title)} placeholder="—" list={listId} onCommit={(pov) => edit({ pov })} />
      );
    }
    return null;
  };

  return (
    <tr className={cx(!scene && 'om-outliner-group')} aria-selected={selected ? 'true' : undefined}>
      <td style={{ paddingLeft: 14 + 16 * indentLevel(row.depth) }}>
        {scene ? (
          <div className="om-row" style={{ flexWrap: 'nowrap', alignItems: 'flex-start', gap: 6 }}>
            <div className="om-grow">
              <strong>
                <InlineText value={row.title} label={t('ui.outlineTable.titleOf', title)} onCommit={titleCommit} />
              </strong>
              {synopsis && (
                <div>
                  <InlineText
                    value={row.synopsis}
                    multiline
                    className="om-small om-muted om-serif"
                    label={t('ui.outlineTable.synopsisOf', title)}
                    placeholder={edit === undefined ? undefined : t('ui.outlineTable.noSynopsis')}
                    onCommit={edit === undefined ? undefined : (text) => edit({ synopsis: text })}
                  />
                </div>
              )}
            </div>
            {onOpen !== undefined && (
              <IconButton icon="arrow-up-right" size="sm" label={t('ui.outlineTable.open', title)} onClick={() => onOpen(row.id)} />
            )}
          </div>
        ) : (
          <div className="om-row" style={{ flexWrap: 'nowrap', gap: 6 }}>
            <Icon name="folder" size={16} />
            <InlineText value={row.title} label={t('ui.outlineTable.titleOf', title)} onCommit={titleCommit} />
          </div>
        )}
      </td>
      {shown.map((c) => (
        <td key={c} className={c === 'words' ? 'om-tnum' : undefined}>
          {cell(c)}
        </td>
      ))}
    </tr>
  );
});

/** A small select inside a table cell: the form control's look, named by its label, without a field around it. */
function CellSelect({ label, value, options, onChange }: { label: string; value: string; options: readonly { value: string; label: string }[]; onChange: (value: string) => void }) {
  return (
    <div className="om-control om-control--sm">
      <select aria-label={label} value={value} onChange={(event) => onChange(event.target.value)}>
        {options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
      <Icon name="chevron-down" size={18} className="om-select-chev" />
    </div>
  );
}
