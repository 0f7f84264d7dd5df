import { useFormat, useT } from '@ombrail/i18n/react';
import type { MouseEvent, ReactNode } from 'react';
import { AvatarStack, Progress, StatusDot } from '../base/display';
import { BookCover } from '../base/brand';
import { SyncIndicator } from '../base/feedback';
import { Icon } from '../Icon';
import type { IconName } from '../icons';
import { isPlainClick } from '../layout/nav';
import type { Person, Status } from '../types';
import { cx } from '../utils';
import type { Project, ProjectStatusLabel, Source, SourceType } from './types';

const PROJECT_STATUS: Record<ProjectStatusLabel, Status> = { Idée: 'idea', Brouillon: 'draft', Révisé: 'revised', Final: 'final' };

export interface ProjectCardProps {
  p: Project;
  layout?: 'grid' | 'row';
  collaborators?: readonly Person[];
  href?: string;
  /** A plain click on the title. */
  onOpen?: () => void;
  /** Placed right of the title, outside the link. */
  actions?: ReactNode;
  statusDot?: boolean;
}

/** A project of the library: cover, title, progress, sharing and sync state. */
export function ProjectCard({ p, layout = 'grid', collaborators = [], href = '#', onOpen, actions, statusDot = true }: ProjectCardProps) {
  const t = useT();
  const format = useFormat();
  const row = layout === 'row';
  const goal = p.goal ?? 0;
  // A date starts with a digit; a relative expression reads inside the sentence.
  const updated = /^\d/.test(p.updated)
    ? t('ui.projectCard.updatedOn', { when: p.updated })
    : t('ui.projectCard.updated', { when: p.updated.charAt(0).toLocaleLowerCase() + p.updated.slice(1) });
  const open = (event: MouseEvent<HTMLAnchorElement>) => {
    if (onOpen === undefined || !isPlainClick(event)) return;
    event.preventDefault();
    onOpen();
  };
  return (
    <article className={cx('om-pcard', row && 'om-pcard--row')}>
      {/* The cover opens the project as the title does; the title's link is the one announced. */}
      <a className="om-pcard-cover" href={href} tabIndex={-1} aria-hidden="true" onClick={open}>
        <BookCover title={p.title} tone={p.tone} size={row ? 'xs' : 'md'} scanned={(p.scanned ?? 0) > 0} />
      </a>
      <div className="om-pcard-body">
        <p className="om-overline om-muted">{p.kind}</p>
        <div className="om-row" style={{ flexWrap: 'nowrap', gap: 6 }}>
          <h3 className="om-pcard-title om-grow">
            <a href={href} onClick={open}>
              <bdi>{p.title}</bdi>
            </a>
          </h3>
          {p.fav === true && (
            <span className="om-star" role="img" aria-label={t('ui.projectCard.favorite')} title={t('ui.projectCard.favorite')}>
              <Icon name="star" size={16} />
            </span>
          )}
          {actions}
        </div>
        {goal > 0 ? (
          <>
            <Progress value={p.words} max={goal} label={t('ui.projectCard.progress', { title: p.title })} />
            <span className="om-caption om-muted om-num">
              {t('ui.projectCard.goal', { words: format.number(p.words), goal: format.number(goal), pct: format.percent(p.words / goal) })}
            </span>
          </>
        ) : p.scanned !== undefined ? (
          <span className="om-caption om-muted om-num">{t('ui.projectCard.scanned', { pages: p.scanned, words: format.number(p.words) })}</span>
        ) : (
          <span className="om-caption om-muted om-num">{t('common.words', { n: p.words })}</span>
        )}
        <div className="om-row" style={{ gap: 8 }}>
          {statusDot && <StatusDot status={Object.hasOwn(PROJECT_STATUS, p.status) ? PROJECT_STATUS[p.status] : 'draft'} />}
          {p.vault === true && (
            <span className="om-badge">
              <Icon name="lock" size={14} />
              {t('ui.projectCard.vault')}
            </span>
          )}
          {collaborators.length > 0 && p.shared > 0 && <AvatarStack people={collaborators.slice(0, p.shared)} size={22} />}
          <span style={{ marginLeft: 'auto' }}>
            <SyncIndicator state={p.sync} compact />
          </span>
        </div>
        <span className="om-caption om-subtle">{updated}</span>
      </div>
    </article>
  );
}

const SOURCE_ICONS: Record<SourceType, IconName> = { pdf: 'file-text', web: 'globe', note: 'sticky-note', image: 'image', book: 'book' };

export interface SourceItemProps {
  s: Source;
  selected?: boolean;
  onSelect?: () => void;
}

/** A research source in a list: a toggle button. */
export function SourceItem({ s, selected = false, onSelect }: SourceItemProps) {
  return (
    <button type="button" className={cx('om-source', selected && 'om-source--on')} aria-pressed={selected} onClick={onSelect}>
      <span className="om-source-ico">
        <Icon name={Object.hasOwn(SOURCE_ICONS, s.type) ? SOURCE_ICONS[s.type] : 'file-text'} size={18} />
      </span>
      <span className="om-source-body">
        <strong style={{ display: 'block' }}>{s.title}</strong>
        <span className="om-caption om-muted">{s.meta}</span>
      </span>
      {s.tag !== undefined && s.tag !== '' && <span className="om-tag">{s.tag}</span>}
    </button>
  );
}

export interface CitationCardProps {
  text: string;
  source?: string;
  page?: string;
  /** A linked scene's title. */
  linked?: string;
  note?: string;
  actions?: ReactNode;
}

/** A quotation with its source, page, linked scene and note. */
export function CitationCard({ text, source, page, linked, note, actions }: CitationCardProps) {
  const where = [source, page].filter((part): part is string => part !== undefined && part !== '');
  return (
    <figure className="om-cite">
      <Icon name="quote" size={20} className="om-cite-ico" />
      <blockquote className="om-serif">{text}</blockquote>
      <figcaption className="om-stack" style={{ gap: 6, marginTop: 8 }}>
        {where.length > 0 && (
          <span className="om-caption om-muted">
            {source !== undefined && source !== '' ? <strong>{source}</strong> : null}
            {where.length === 2 ? `, ${page}` : source === undefined || source === '' ? page : null}
          </span>
        )}
        {linked !== undefined && linked !== '' && (
          <span className="om-tag om-tag--link" style={{ alignSelf: 'flex-start' }}>
            <Icon name="link-2" size={12} />
            {linked}
          </span>
        )}
        {note !== undefined && note !== '' && <span className="om-caption">{note}</span>}
        {actions !== undefined && <span className="om-row" style={{ gap: 6 }}>{actions}</span>}
      </figcaption>
    </figure>
  );
}

/** References already formatted in the chosen style, as given. */
export function BibliographyList({ entries = [] }: { entries?: readonly string[] }) {
  const t = useT();
  if (entries.length === 0) return <p className="om-muted">{t('ui.bibliographyList.empty')}</p>;
  return (
    <ol className="om-biblio">
      {entries.map((entry, index) => (
        <li key={index}>{entry}</li>
      ))}
    </ol>
  );
}
