import { useFormat, useRelativeTime, useT } from '@ombrail/i18n/react';
import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { Progress } from '../base/display';
import { Input, Select, Textarea } from '../forms/fields';
import { TagInput } from '../forms/special';
import { Icon } from '../Icon';
import type { IconName } from '../icons';
import type { LabelIndex, Status } from '../types';
import { parseDayTime, parseGoal } from './inspector-text';
import { STATUSES } from './OutlineTable';
import type { InspectorHistory, InspectorPatch, InspectorTab, ProjectLabel, Scene } from './types';

const TABS: readonly { id: InspectorTab; icon: IconName }[] = [
  { id: 'meta', icon: 'sliders-horizontal' },
  { id: 'notes', icon: 'sticky-note' },
  { id: 'comments', icon: 'message-square' },
  { id: 'versions', icon: 'history' },
];

export interface InspectorProps {
  scene?: Partial<Scene>;
  /** The first tab shown. */
  tab?: InspectorTab;
  onTabChange?: (tab: InspectorTab) => void;
  labels?: readonly ProjectLabel[];
  povs?: readonly string[];
  /** The scene's word goal; none hides the gauge. */
  goal?: number | null;
  entities?: readonly { id: string; name: string; icon: IconName }[];
  keywords?: readonly string[];
  history?: InspectorHistory;
  onChange?: (patch: InspectorPatch) => void;
  /** The fields follow the props, and every entry reports a patch the application applies. */
  controlled?: boolean;
  /** The fields are shown and cannot be changed (a role without the right to). */
  readOnly?: boolean;
  /** Story day and time as free text; replaces the scene's day and time. */
  when?: string;
  showLinks?: boolean;
  onLink?: () => void;
  metaExtra?: ReactNode;
  notes?: ReactNode;
  comments?: ReactNode;
  versions?: ReactNode;
}

/** The scene's inspector: metadata, notes, comments and versions tabs. */
export function Inspector(props: InspectorProps) {
  const { scene, tab = 'meta', onTabChange } = props;
  const t = useT();
  const id = useId();
  const [current, setCurrent] = useState<InspectorTab>(tab);
  const refs = useRef<(HTMLButtonElement | null)[]>([]);
  const choose = (index: number) => {
    const next = TABS[index]!.id;
    setCurrent(next);
    onTabChange?.(next);
  };
  const onKeyDown = (event: KeyboardEvent, index: number) => {
    if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
    event.preventDefault();
    const next = (index + (event.key === 'ArrowRight' ? 1 : -1) + TABS.length) % TABS.length;
    choose(next);
    refs.current[next]?.focus();
  };
  const other = current === 'meta' ? undefined : props[current];
  return (
    <aside className="om-inspector" aria-label={t('ui.inspector.name')}>
      <div className="om-seg om-seg--sm om-inspector-tabs" role="tablist" aria-label={t('ui.inspector.name')}>
        {TABS.map((entry, index) => (
          <button
            key={entry.id}
            ref={(element) => {
              refs.current[index] = element;
            }}
            type="button"
            role="tab"
            id={`${id}-${entry.id}`}
            aria-controls={`${id}-panel`}
            aria-selected={entry.id === current ? 'true' : 'false'}
            aria-label={t(`ui.inspector.${entry.id}`)}
            title={t(`ui.inspector.${entry.id}`)}
            tabIndex={entry.id === current ? 0 : -1}
            onClick={() => choose(index)}
            onKeyDown={(event) => onKeyDown(event, index)}
          >
            <Icon name={entry.icon} size={16} />
          </button>
        ))}
      </div>
      <div id={`${id}-panel`} role="tabpanel" aria-labelledby={`${id}-${current}`}>
        {current === 'meta' ? (
          scene === undefined ? (
            <p className="om-inspector-body om-muted">{t('ui.inspector.empty')}</p>
          ) : (
            <MetaFields key={scene.id ?? ''} {...props} scene={scene} />
          )
        ) : other !== undefined && other !== null ? (
          other
        ) : (
          <p className="om-inspector-body om-muted">{t('ui.inspector.emptyPanel')}</p>
        )}
      </div>
    </aside>
  );
}

function MetaFields({
  scene,
  labels = [],
  povs = [],
  goal,
  entities = [],
  keywords,
  history,
  onChange,
  controlled = false,
  readOnly = false,
  when,
  showLinks = true,
  onLink,
  metaExtra,
}: InspectorProps & { scene: Partial<Scene> }) {
  const t = useT();
  const format = useFormat();
  const listId = useId();
  const report = (patch: InspectorPatch) => onChange?.(patch);
  // Controlled fields show the props; the others start from them and keep what is typed.
  const shown = <T,>(value: T) => (controlled ? { value } : { defaultValue: value });
  const offered = [...new Set([...povs, ...(scene.pov ? [scene.pov] : [])])];
  const dayTime =
    when ?? (scene.day !== undefined && scene.time !== undefined ? t('ui.inspector.dayTimeValue', { day: scene.day, time: scene.time }) : '');
  const labelOptions = [
    ...(controlled ? [{ value: '', label: t('ui.inspector.noLabel') }] : []),
    ...labels.map((label) => ({ value: String(label.id), label: label.name })),
  ];

  return (
    <div className="om-inspector-body">
      <Textarea
        label={t('ui.inspector.synopsis')}
        rows={3}
        serif
        disabled={readOnly}
        {...shown(scene.synopsis ?? '')}
        onChange={(event) => report({ synopsis: event.target.value })}
      />
      <div className="om-form-grid">
        <Select
          label={t('ui.inspector.status')}
          options={STATUSES.map((s) => ({ value: s, label: t(`ui.status.${s}`) }))}
          disabled={readOnly}
          {...shown<string>(scene.status ?? 'draft')}
          onChange={(event) => report({ status: event.target.value as Status })}
        />
        <Select
          label={t('ui.inspector.labelField')}
          options={labelOptions}
          disabled={readOnly}
          {...shown(scene.label === undefined || scene.label === null ? '' : String(scene.label))}
          onChange={(event) => report({ label: event.target.value === '' ? null : (Number(event.target.value) as LabelIndex) })}
        />
      </div>
      <div className="om-form-grid">
        {controlled ? (
          <Input
            size="sm"
            label={t('ui.inspector.pov')}
            list={listId}
            value={scene.pov ?? ''}
            disabled={readOnly}
            onChange={(event) => report({ pov: event.target.value })}
          />
        ) : (
          <Select
            label={t('ui.inspector.pov')}
            options={offered}
            defaultValue={scene.pov ?? ''}
            disabled={readOnly}
            onChange={(event) => report({ pov: event.target.value })}
          />
        )}
        <Input
          label={t('ui.inspector.dayTime')}
          {...shown(dayTime)}
          disabled={readOnly}
          onChange={(event) => report(when !== undefined ? { when: event.target.value } : parseDayTime(event.target.value))}
        />
      </div>
      {controlled && (
        <datalist id={listId}>
          {offered.map((pov) => (
            <option key={pov} value={pov} />
          ))}
        </datalist>
      )}
      {controlled && <GoalField goal={goal ?? null} disabled={readOnly} onGoal={(value) => report({ goal: value })} />}
      {goal !== undefined && goal !== null && goal !== 0 && (
        <div className="om-stack" style={{ gap: 6 }}>
          <span className="om-label">{t('ui.inspector.goal')}</span>
          <Progress value={scene.words ?? 0} max={goal} label={t('ui.inspector.goal')} />
          <span className="om-caption om-muted om-num">
            {t('ui.inspector.goalValue', { value: format.number(scene.words ?? 0), goal: format.number(goal) })}
          </span>
        </div>
      )}
      {showLinks && (
        <div className="om-stack" style={{ gap: 6 }}>
          <span className="om-label">{t('ui.inspector.linked')}</span>
          <div className="om-row" style={{ gap: 6 }}>
            {entities.map((entity) => (
              <span key={entity.id} className="om-tag om-tag--link">
                <Icon name={entity.icon} size={12} />
                {entity.name}
              </span>
            ))}
            <button type="button" className="om-tag om-tag--add" onClick={onLink}>
              <Icon name="plus" size={12} />
              {t('ui.inspector.link')}
            </button>
          </div>
        </div>
      )}
      <TagInput
        label={t('ui.inspector.keywords')}
        tags={keywords === undefined ? undefined : [...keywords]}
        disabled={readOnly}
        onChange={controlled ? (list) => report({ keywords: list }) : undefined}
      />
      {metaExtra}
      {history !== undefined && <HistoryLine history={history} />}
    </div>
  );
}

/** The foot line: its relative time follows the clock on its own, without redrawing the fields. */
function HistoryLine({ history }: { history: InspectorHistory }) {
  const t = useT();
  const format = useFormat();
  const modified = useRelativeTime(history.modified);
  return (
    <p className="om-inspector-foot om-caption om-muted">
      {t('ui.inspector.history', { created: format.shortDate(history.created), modified, who: history.by })}
    </p>
  );
}

/** The word goal as typed; what is reported is the number read from it, never an invalid entry. */
function GoalField({ goal, disabled, onGoal }: { goal: number | null; disabled: boolean; onGoal: (goal: number | null) => void }) {
  const t = useT();
  const [draft, setDraft] = useState(goal === null ? '' : String(goal));
  // A goal changed elsewhere replaces the draft, unless the draft already reads as it.
  useEffect(() => {
    setDraft((typed) => (parseGoal(typed) === goal ? typed : goal === null ? '' : String(goal)));
  }, [goal]);
  return (
    <Input
      size="sm"
      label={t('ui.inspector.goalField')}
      inputMode="numeric"
      suffix={t('ui.inspector.goalUnit')}
      value={draft}
      disabled={disabled}
      onChange={(event) => {
        setDraft(event.target.value);
        const value = parseGoal(event.target.value);
        if (value !== undefined) onGoal(value);
      }}
    />
  );
}
