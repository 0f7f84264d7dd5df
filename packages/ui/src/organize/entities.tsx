import { useT } from '@ombrail/i18n/react';
import type { MouseEvent, ReactNode } from 'react';
import { IconButton } from '../base/actions';
import { Avatar, Card } from '../base/display';
import { Input, Textarea } from '../forms/fields';
import { TagInput } from '../forms/special';
import { Icon } from '../Icon';
import { isPlainClick } from '../layout/nav';
import { cx } from '../utils';
import { onActivate } from './IndexCard';
import type { Entity, EntityAppearance, EntityRelation } from './types';

const TONES: Record<string, { background: string; color: string }> = {
  blue: { background: 'var(--primary-soft)', color: 'var(--primary-ink)' },
  copper: { background: 'var(--accent-soft)', color: 'var(--accent-ink)' },
  plum: { background: 'var(--surface-sunken)', color: 'var(--label-5)' },
  sage: { background: 'var(--success-soft)', color: 'var(--success)' },
  stone: { background: 'var(--surface-sunken)', color: 'var(--ink-muted)' },
};

export interface EntityPortraitProps {
  e: Pick<Entity, 'tone' | 'icon'>;
  size?: number;
  /** Address of an imported portrait. */
  src?: string;
}

/** A decorative square in the entity's tone: its imported image, else its icon. */
export function EntityPortrait({ e, size = 56, src }: EntityPortraitProps) {
  const tone = Object.hasOwn(TONES, e.tone) ? TONES[e.tone]! : TONES.stone!;
  return (
    <span className="om-portrait" aria-hidden="true" style={{ width: size, height: size, ...tone }}>
      {src !== undefined && src !== '' ? <img src={src} alt="" /> : <Icon name={e.icon} size={Math.round(size * 0.46)} strokeWidth={1.5} />}
    </span>
  );
}

/**
 * A click on a link that the application routes itself: a plain primary
 * click calls `go` in place of the browser's navigation; any other click
 * (modifier, other button) keeps the browser's behaviour. It never reaches
 * the card around the link.
 */
function routed(go: (() => void) | undefined) {
  return (event: MouseEvent) => {
    event.stopPropagation();
    if (go === undefined || !isPlainClick(event)) return;
    event.preventDefault();
    go();
  };
}

export interface EntityCardProps {
  e: Entity;
  selected?: boolean;
  onSelect?: (id: string) => void;
  /** The sheet's address: the name becomes a link and the card's only tab stop. */
  href?: string;
  portraitSrc?: string;
  headingLevel?: 2 | 3 | 4;
}

export function EntityCard({ e, selected = false, onSelect, href, portraitSrc, headingLevel = 3 }: EntityCardProps) {
  const t = useT();
  const Heading = `h${headingLevel}` as 'h2' | 'h3' | 'h4';
  const select = onSelect === undefined ? undefined : () => onSelect(e.id);
  const linked = href !== undefined;
  return (
    <article
      className={cx('om-ecard', selected && 'om-ecard--on')}
      aria-current={selected ? 'true' : undefined}
      onClick={select}
      {...(!linked && { tabIndex: 0, onKeyDown: onActivate(select) })}
    >
      <div className="om-row" style={{ flexWrap: 'nowrap' }}>
        <EntityPortrait e={e} size={48} src={portraitSrc} />
        <div className="om-grow">
          <p className="om-overline om-muted">{e.role !== '' ? `${e.kind} · ${e.role}` : e.kind}</p>
          <Heading className="om-ecard-name">
            {linked ? (
              <a href={href} onClick={routed(select)}>
                {e.name}
              </a>
            ) : (
              e.name
            )}
          </Heading>
        </div>
      </div>
      {e.summary !== '' && <p className="om-small om-muted om-serif">{e.summary}</p>}
      <div className="om-row" style={{ gap: 6 }}>
        {e.tags.map((tag) => (
          <span key={tag} className="om-tag">
            {tag}
          </span>
        ))}
        <span className="om-caption om-muted om-row" style={{ gap: 4, marginLeft: 'auto' }}>
          <Icon name="file-text" size={14} />
          {t('ui.entityCard.scenes', { n: e.scenes })}
        </span>
      </div>
    </article>
  );
}

export interface EntitySheetProps {
  e?: Entity;
  template?: string;
  notes?: string;
  relations?: readonly EntityRelation[];
  appearances?: readonly EntityAppearance[];
  onChange?: (patch: Partial<Entity>) => void;
  onNotesChange?: (notes: string) => void;
  onAddField?: () => void;
  portraitSrc?: string;
  headActions?: ReactNode;
  /** Replaces the role and appearances line. */
  subtitle?: ReactNode;
  /** Replaces the text fields of `e.fields`. */
  fields?: ReactNode;
  /** Replaces the notes area. */
  notesEditor?: ReactNode;
  onOpenRelation?: (relation: EntityRelation) => void;
  onRemoveRelation?: (relation: EntityRelation) => void;
  removeRelationLabel?: (relation: EntityRelation) => string;
  relationsFooter?: ReactNode;
  appearanceHref?: (sceneId: string) => string;
  onOpenAppearance?: (sceneId: string) => void;
  showTags?: boolean;
  /** Shown to a role that may not change the sheet: nothing typed, nothing added. */
  readOnly?: boolean;
}

/** A world entity's sheet: summary, fields, notes, relations and appearances. */
export function EntitySheet(props: EntitySheetProps) {
  const { e, template, notes = '', relations = [], appearances = [], onChange, onNotesChange, onAddField, portraitSrc, readOnly = false } = props;
  const t = useT();
  if (e === undefined) return <p className="om-muted">{t('ui.entitySheet.empty')}</p>;
  return (
    <div className="om-esheet">
      <div className="om-esheet-head">
        <EntityPortrait e={e} size={88} src={portraitSrc} />
        <div className="om-grow om-stack" style={{ gap: 4 }}>
          <p className="om-overline om-muted">
            {e.kind}
            {template !== undefined && ` · ${t('ui.entitySheet.template', { name: template })}`}
          </p>
          <h1 className="om-title-book">{e.name}</h1>
          <p className="om-muted">{props.subtitle ?? t('ui.entitySheet.appears', { role: e.role, n: e.scenes })}</p>
        </div>
        {props.headActions}
      </div>
      <div className="om-esheet-grid">
        <div className="om-stack">
          <Textarea
            label={t('ui.entitySheet.summary')}
            rows={3}
            serif
            defaultValue={e.summary}
            readOnly={readOnly}
            onChange={(event) => onChange?.({ summary: event.target.value })}
          />
          <div className="om-fields">
            {props.fields ??
              e.fields.map(([name, value], index) => (
                <Input
                  key={index}
                  size="sm"
                  label={name}
                  defaultValue={value}
                  readOnly={readOnly}
                  onChange={(event) =>
                    onChange?.({ fields: e.fields.map((pair, k) => (k === index ? [pair[0], event.target.value] : pair)) })
                  }
                />
              ))}
            {!readOnly && (
              <button type="button" className="om-linkbtn om-field-add" onClick={onAddField}>
                <Icon name="plus" size={14} />
                {t('ui.entitySheet.addField')}
              </button>
            )}
          </div>
          {props.notesEditor ?? (
            <Textarea
              label={t('ui.entitySheet.notes')}
              rows={5}
              serif
              defaultValue={notes}
              readOnly={readOnly}
              onChange={(event) => onNotesChange?.(event.target.value)}
            />
          )}
        </div>
        <div className="om-stack">
          <Card tight title={t('ui.entitySheet.relations')}>
            {relations.length === 0 ? (
              <p className="om-small om-muted">{t('ui.entitySheet.noRelations')}</p>
            ) : (
              <ul className="om-rel">
                {relations.map((relation) => (
                  <li key={relation.id ?? relation.name}>
                    <Avatar name={relation.name} size={28} decorative />
                    <span className="om-grow">
                      <strong>
                        {relation.href !== undefined ? (
                          <a href={relation.href} onClick={routed(props.onOpenRelation && (() => props.onOpenRelation!(relation)))}>
                            {relation.name}
                          </a>
                        ) : (
                          relation.name
                        )}
                      </strong>
                      <span className="om-caption om-muted" style={{ display: 'block' }}>
                        {relation.relation}
                      </span>
                    </span>
                    {props.onRemoveRelation !== undefined && props.removeRelationLabel !== undefined && (
                      <IconButton icon="x" size="sm" label={props.removeRelationLabel(relation)} onClick={() => props.onRemoveRelation!(relation)} />
                    )}
                  </li>
                ))}
              </ul>
            )}
            {props.relationsFooter}
          </Card>
          <Card tight title={t('ui.entitySheet.appearances')}>
            {appearances.length === 0 ? (
              <p className="om-small om-muted">{t('ui.entitySheet.noAppearances')}</p>
            ) : (
              <ul className="om-appear">
                {appearances.map((scene) => (
                  <li key={scene.id}>
                    <span
                      aria-hidden="true"
                      style={{ width: 4, height: 20, borderRadius: 2, flex: 'none', background: scene.label ? `var(--label-${scene.label})` : 'var(--line-strong)' }}
                    />
                    <span className="om-grow">
                      {props.appearanceHref !== undefined ? (
                        <a href={props.appearanceHref(scene.id)} onClick={routed(props.onOpenAppearance && (() => props.onOpenAppearance!(scene.id)))}>
                          {scene.title}
                        </a>
                      ) : (
                        scene.title
                      )}
                    </span>
                    <span className="om-caption om-muted">{t('ui.entitySheet.chapter', { n: scene.chapter })}</span>
                  </li>
                ))}
              </ul>
            )}
          </Card>
          {props.showTags !== false && <TagInput label={t('ui.entitySheet.tags')} tags={[...e.tags]} />}
        </div>
      </div>
    </div>
  );
}
