import { useT } from '@ombrail/i18n/react';
import type { CSSProperties, ReactNode } from 'react';
import type { PresenceColor } from '../../types';
import { cx } from '../../utils';

export type ManuscriptMark = 'comment' | 'comment-active' | 'add' | 'del';

/** One run of a block: plain text, or a text and its mark. */
export type ManuscriptRun = readonly [string] | readonly [string, ManuscriptMark];

export interface ManuscriptBlock {
  /** `quote` is a quotation; any other kind is a paragraph. */
  t: string;
  c: readonly ManuscriptRun[];
}

export interface ManuscriptCursor {
  /** Index of the paragraph at whose end the caret stands. */
  block: number;
  name: string;
  color?: PresenceColor;
}

export interface PresenceCursorProps {
  name?: string;
  color?: PresenceColor;
  idle?: boolean;
}

/** A co-author's caret: a bar and a flag with the first word of the name. */
export function PresenceCursor({ name = '', color = 'presence-1', idle = false }: PresenceCursorProps) {
  const t = useT();
  return (
    <span
      className={cx('om-pcursor', idle && 'om-pcursor--idle')}
      style={{ '--pc': `var(--${color})` } as CSSProperties}
      role="img"
      aria-label={t('ui.presenceCursor.label', { name })}
    >
      <i aria-hidden="true" />
      <span aria-hidden="true">{name.split(' ')[0]}</span>
    </span>
  );
}

export interface ManuscriptProps {
  chapter?: string;
  scene?: string;
  blocks?: readonly ManuscriptBlock[];
  presence?: boolean;
  cursors?: readonly ManuscriptCursor[];
  revisions?: boolean;
  reviser?: string;
  size?: 'sm' | 'md' | 'lg';
  typewriter?: boolean;
  current?: number;
  placeholder?: boolean;
}

/** A static rendering of manuscript text, with its marks, revisions and co-authors' carets. */
export function Manuscript({
  chapter,
  scene,
  blocks = [],
  presence = true,
  cursors = [],
  revisions = true,
  reviser,
  size = 'md',
  typewriter = false,
  current,
  placeholder = false,
}: ManuscriptProps) {
  const t = useT();
  const currentIndex = current ?? blocks.length - 1;
  const hasReviser = reviser !== undefined && reviser !== '';

  const run = ([text, mark]: ManuscriptRun, key: number): ReactNode => {
    switch (mark) {
      case 'comment':
        return (
          <mark key={key} className="om-hl">
            {text}
          </mark>
        );
      case 'comment-active':
        return (
          <mark key={key} className="om-hl om-hl--active">
            {text}
          </mark>
        );
      case 'add':
        if (!revisions) return text;
        return (
          <ins key={key} className="om-rev-add" title={hasReviser ? t('ui.manuscript.addBy', { name: reviser }) : t('ui.manuscript.add')}>
            {text}
          </ins>
        );
      case 'del':
        if (!revisions) return null;
        return (
          <del key={key} className="om-rev-del" title={hasReviser ? t('ui.manuscript.delBy', { name: reviser }) : t('ui.manuscript.del')}>
            {text}
          </del>
        );
      default:
        return text;
    }
  };

  const empty = placeholder || blocks.length === 0;
  return (
    <article
      className={cx('om-ms', `om-ms--${size}`, typewriter && 'om-ms--typewriter')}
      aria-label={scene !== undefined && scene !== '' ? t('ui.manuscript.labelScene', { scene }) : t('ui.manuscript.label')}
    >
      {chapter !== undefined && <p className="om-ms-over">{chapter}</p>}
      {scene !== undefined && <h1 className="om-ms-scene">{scene}</h1>}
      {empty ? (
        <p className="om-ms-ph">{t('ui.manuscript.placeholder')}</p>
      ) : (
        <>
          {blocks.map((block, index) => {
            const runs = block.c.map(run);
            if (block.t === 'quote') {
              return (
                <blockquote key={index} className="om-ms-quote">
                  {runs}
                </blockquote>
              );
            }
            return (
              <p key={index} className={cx(typewriter && index === currentIndex && 'om-ms-current')}>
                {runs}
                {presence &&
                  cursors
                    .filter((cursor) => cursor.block === index)
                    .map((cursor, at) => <PresenceCursor key={`c${at}`} name={cursor.name} color={cursor.color} />)}
                {index === blocks.length - 1 && <span className="om-caret" aria-hidden="true" />}
              </p>
            );
          })}
          <div className="om-ms-break" role="separator" aria-label={t('ui.manuscript.sceneBreak')}>
            ⁂
          </div>
        </>
      )}
    </article>
  );
}
