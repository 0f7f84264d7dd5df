// The side panel: the quotations shown, with their actions, and the
// project's bibliography in the chosen style, ready to copy.
import { formatBibliography, formatCitation, type BibliographyStyle, type Quote, type Source } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Alert, BibliographyList, Button, CitationCard, IconButton, Select, Skeleton } from '@ombrail/ui';
import { useEffect, useMemo, useRef, useState } from 'react';
import { useStoredState } from '../../project/frame/stored-state';
import { useServices } from '../../lib/services';
import { STYLES, cslFor, styleKey, type ResearchToast } from './model';

export interface ResearchSideProps {
  projectId: string;
  /** The project's language, for the bibliography. */
  language: string;
  /** Every source outside the trash. */
  sources: readonly Source[];
  quotes: readonly Quote[];
  activeQuoteId: string | null;
  sceneTitle: (sceneId: string) => string | undefined;
  onGoTo: (quote: Quote) => void;
  /** The three changes of a quotation: none for a role that may not change the research. */
  onLink?: (quote: Quote) => void;
  onEdit?: (quote: Quote) => void;
  onRemove?: (quote: Quote) => void;
  onAddQuote?: () => void;
  notify: (message: string, tone: ResearchToast['tone']) => void;
}

type Bibliography = { entries: string[] } | { failed: true } | null;

/**
 * The formatted entries: formatting runs again only when the items' text, the
 * style or the language changes; a result overtaken by a newer run is dropped,
 * and the previous entries stay while a run is pending.
 */
function useBibliography(sources: readonly Source[], style: BibliographyStyle, language: string): Bibliography {
  const key = useMemo(
    () =>
      JSON.stringify(
        sources.flatMap((source) => {
          const csl = source.kind === 'note' ? null : cslFor(source);
          return csl === null ? [] : [{ id: source.id, csl }];
        }),
      ),
    [sources],
  );
  const [result, setResult] = useState<Bibliography>(null);
  const run = useRef(0);
  useEffect(() => {
    const mine = ++run.current;
    formatBibliography(JSON.parse(key), style, language).then(
      (entries) => mine === run.current && setResult({ entries: entries.map((entry) => entry.text) }),
      () => mine === run.current && setResult({ failed: true }),
    );
  }, [key, style, language]);
  return result;
}

export function ResearchSide(props: ResearchSideProps) {
  const { projectId, language, sources, quotes, activeQuoteId, sceneTitle, onGoTo, onLink, onEdit, onRemove, onAddQuote, notify } = props;
  const t = useT();
  const { copyText } = useServices();
  const [stored, setStyle] = useStoredState<BibliographyStyle>(styleKey(projectId), 'chicago');
  const style: BibliographyStyle = (STYLES as readonly string[]).includes(stored) ? stored : 'chicago';
  const bibliography = useBibliography(sources, style, language);
  const entries = bibliography !== null && 'entries' in bibliography ? bibliography.entries : [];
  const byId = useMemo(() => new Map(sources.map((source) => [source.id, source])), [sources]);

  const copyCitation = async (quote: Quote) => {
    const source = byId.get(quote.sourceId);
    const csl = source ? cslFor(source) : null;
    if (!source || csl === null) return;
    try {
      await copyText(await formatCitation({ id: source.id, csl }, quote.locator, style, language));
      notify(t('research.quotes.copied'), 'success');
    } catch {
      notify(t('research.copyFailed'), 'danger');
    }
  };

  const copyBibliography = async () => {
    try {
      await copyText(entries.join('\n'));
      notify(t('research.bib.copied'), 'success');
    } catch {
      notify(t('research.copyFailed'), 'danger');
    }
  };

  const linked = (quote: Quote) => {
    const titles = quote.sceneIds.map(sceneTitle).filter((title): title is string => title !== undefined);
    if (titles.length === 0) return undefined;
    if (titles.length === 1) return titles[0];
    return t('research.quotes.linkedMore', { title: titles[0]!, n: titles.length - 1 });
  };

  return (
    <>
      <div className="om-research-side-head">
        <h2>{t('research.quotes.title', { n: quotes.length })}</h2>
        {onAddQuote && <IconButton icon="plus" size="sm" label={t('research.quotes.add')} onClick={onAddQuote} />}
      </div>
      {quotes.length === 0 ? (
        <p className="om-caption om-muted">{t('research.quotes.empty')}</p>
      ) : (
        <ul className="om-research-quotes">
          {quotes.map((quote) => {
            const source = byId.get(quote.sourceId);
            return (
              <li key={quote.id} aria-current={quote.id === activeQuoteId ? 'true' : undefined}>
                <CitationCard
                  text={quote.text}
                  source={source?.title}
                  page={quote.locator || undefined}
                  linked={linked(quote)}
                  note={quote.note || undefined}
                  actions={
                    <>
                      {quote.highlight && <IconButton icon="eye" size="sm" label={t('research.quotes.goTo', { locator: quote.locator })} onClick={() => onGoTo(quote)} />}
                      {onLink && <IconButton icon="link-2" size="sm" label={t('research.quotes.link')} onClick={() => onLink(quote)} />}
                      {source?.kind !== 'note' && <IconButton icon="copy" size="sm" label={t('research.quotes.copy')} onClick={() => void copyCitation(quote)} />}
                      {onEdit && <IconButton icon="pencil" size="sm" label={t('research.quotes.edit')} onClick={() => onEdit(quote)} />}
                      {onRemove && <IconButton icon="trash-2" size="sm" label={t('research.quotes.remove')} onClick={() => onRemove(quote)} />}
                    </>
                  }
                />
              </li>
            );
          })}
        </ul>
      )}
      <div className="om-research-side-head">
        <h2>{t('research.bib.title')}</h2>
      </div>
      {bibliography !== null && 'failed' in bibliography ? (
        <Alert tone="danger" title={t('research.bib.failed')} />
      ) : bibliography === null ? (
        <Skeleton height={60} />
      ) : (
        <BibliographyList entries={entries} />
      )}
      <div className="om-research-bib-tools">
        <Select
          size="sm"
          label={t('research.bib.style')}
          value={style}
          onChange={(event) => setStyle(event.target.value as BibliographyStyle)}
          options={STYLES.map((value) => ({ value, label: t(`research.bib.styles.${value}`) }))}
        />
        <Button variant="secondary" size="sm" icon="copy" disabled={entries.length === 0} onClick={() => void copyBibliography()}>
          {t('research.bib.copy')}
        </Button>
      </div>
    </>
  );
}
