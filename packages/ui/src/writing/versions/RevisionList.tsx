import { useT } from '@ombrail/i18n/react';
import { Button } from '../../base/actions';
import { Badge } from '../../base/display';
import type { RevisionChange } from './types';

export interface RevisionListProps {
  changes?: readonly RevisionChange[];
  onAccept?: (id: string) => void;
  onReject?: (id: string) => void;
  onAcceptAll?: () => void;
  onRejectAll?: () => void;
  /** The decisions are hidden. */
  readOnly?: boolean;
}

const NONE: readonly RevisionChange[] = [];

export function RevisionList({ changes = NONE, onAccept, onReject, onAcceptAll, onRejectAll, readOnly = false }: RevisionListProps) {
  const t = useT();
  return (
    <section className="om-stack om-revisions">
      <div className="om-between">
        <h2 className="om-h3">
          {t('ui.revisionList.title')} · {changes.length}
        </h2>
        {!readOnly && changes.length > 0 && (
          <div className="om-row">
            <Button variant="secondary" size="sm" icon="check-check" onClick={() => onAcceptAll?.()}>
              {t('ui.revisionList.acceptAll')}
            </Button>
            <Button variant="ghost" size="sm" icon="x" onClick={() => onRejectAll?.()}>
              {t('ui.revisionList.rejectAll')}
            </Button>
          </div>
        )}
      </div>
      {changes.length === 0 && <p className="om-muted">{t('ui.revisionList.empty')}</p>}
      {changes.map((change) => {
        const insertion = change.kind === 'insertion';
        const kind = t(insertion ? 'ui.revisionList.insertion' : 'ui.revisionList.deletion');
        // The change's text follows each decision, for assistive technology
        // only, so that every button has its own name.
        const which = <span className="om-sr"> {change.text}</span>;
        return (
          <article key={change.id} className="om-thread" aria-label={t('ui.revisionList.item', { kind, who: change.who })}>
            <div className="om-thread-by">
              <Badge tone={insertion ? 'success' : 'danger'} icon={insertion ? 'plus' : 'minus'}>
                {kind}
              </Badge>
              <strong>{change.who}</strong>
              <span className="om-caption om-muted">{change.when}</span>
            </div>
            <p className="om-thread-text">
              {insertion ? <ins className="om-rev-add">{change.text}</ins> : <del className="om-rev-del">{change.text}</del>}
            </p>
            {!readOnly && (
              <div className="om-thread-actions">
                <button type="button" className="om-linkbtn" onClick={() => onAccept?.(change.id)}>
                  {t('ui.revisionList.accept')}
                  {which}
                </button>
                <button type="button" className="om-linkbtn" onClick={() => onReject?.(change.id)}>
                  {t('ui.revisionList.reject')}
                  {which}
                </button>
              </div>
            )}
          </article>
        );
      })}
    </section>
  );
}
