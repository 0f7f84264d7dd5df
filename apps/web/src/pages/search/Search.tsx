// A project's search screen: every scene, note, entity, source and quotation
// found on this device, a chip per kind with its count, the query kept in the
// address once typing pauses.
import { isId, type ProjectResearch, type ProjectStructure, type SearchHit, type SearchKind } from '@ombrail/core';
import { useFormat, useT } from '@ombrail/i18n/react';
import { Chip, EmptyState, Icon, PageHead, SearchField, Skeleton, isPlainClick, type IconName } from '@ombrail/ui';
import { useRouter } from '@tanstack/react-router';
import { memo, startTransition, useEffect, useLayoutEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import { PendingScreen } from '../../components/screens';
import { projectPath } from '../../lib/addresses';
import { useHref } from '../../lib/navigation';
import { useProjectSearch, useResearch, useProject } from '../../lib/hooks';
import { usePageTitle } from '../../lib/title';
import { ProjectFrame } from '../../project/frame/ProjectFrame';
import { ProjectNotFound } from '../../project/frame/ProjectNotFound';
import { Snippet } from './Snippet';
import { LIMIT, QUICK_SEARCH_MS, URL_DELAY, hitTarget, targetPath, type HitTarget } from './search-model';

const KINDS: readonly SearchKind[] = ['scene', 'note', 'entity', 'source', 'quote'];
const KIND_ICONS: Record<SearchKind, IconName> = { scene: 'file-text', note: 'sticky-note', entity: 'user-round', source: 'book-marked', quote: 'quote' };

type Chosen = SearchKind | 'all';

export function SearchPage({ projectId, q }: { projectId: string; q?: string }) {
  // An address that cannot name a project never reaches the store.
  if (!isId(projectId)) return <ProjectNotFound />;
  return <ProjectSearch projectId={projectId} q={q ?? ''} />;
}

function ProjectSearch({ projectId, q }: { projectId: string; q: string }) {
  const { structure, version } = useProject(projectId);
  if (structure === undefined) return <PendingScreen />;
  if (structure === null) return <ProjectNotFound />;
  return <SearchScreen projectId={projectId} q={q} structure={structure} version={version} />;
}

/**
 * The field's text and the query its results are for. The text follows the
 * address when something else changes it (the palette, a link, the
 * history), never when the change is the screen's own echo; the screen
 * writes it back once typing pauses, replacing the entry. A key hands its
 * query to the results at once while searches are quick, so that its hits
 * are drawn in the key's own frame; after a slow one the query follows in a
 * transition, so that typing never waits on the search.
 */
function useAddressQuery(projectId: string, q: string, quick: () => boolean) {
  const router = useRouter();
  const fromAddress = q.trim();
  const [text, setText] = useState(fromAddress);
  const [query, setQuery] = useState(fromAddress);
  const written = useRef(fromAddress);

  useEffect(() => {
    if (fromAddress === written.current) return;
    written.current = fromAddress;
    setText(fromAddress);
    setQuery(fromAddress);
  }, [fromAddress]);

  const typed = text.trim();
  useEffect(() => {
    if (typed === fromAddress) return undefined;
    const timer = setTimeout(() => {
      written.current = typed;
      void router.navigate({ to: '/p/$projectId/search', params: { projectId }, search: { q: typed === '' ? undefined : typed }, replace: true });
    }, URL_DELAY);
    return () => clearTimeout(timer);
  }, [router, projectId, typed, fromAddress]);

  const type = (next: string) => {
    setText(next);
    const trimmed = next.trim();
    if (quick()) setQuery(trimmed);
    else startTransition(() => setQuery(trimmed));
  };
  return { text, query, type };
}

interface ScreenProps {
  projectId: string;
  q: string;
  structure: ProjectStructure;
  version: number;
}

function SearchScreen({ projectId, q, structure, version }: ScreenProps) {
  const t = useT();
  const title = useMemo(() => structure.meta().title, [structure, version]);
  usePageTitle(t('search.pageTitle', { project: title }));
  return (
    <ProjectFrame
      projectId={projectId}
      structure={structure}
      version={version}
      nodeId={structure.roots().manuscript}
      page={t('search.title')}
      heading={false}
      mobileTitle={t('search.title')}
      mobileSub={title}
      backTo={projectPath(projectId)}
      current="research"
    >
      <SearchContent projectId={projectId} q={q} />
    </ProjectFrame>
  );
}

/** The field, chips and results: a keystroke redraws them alone, never the frame and its binder. */
function SearchContent({ projectId, q }: { projectId: string; q: string }) {
  const t = useT();
  const format = useFormat();
  const { ready, search, count } = useProjectSearch(projectId);
  const { research } = useResearch(projectId);
  // How long the last search took: a slow one sends the next query through a transition.
  const cost = useRef(0);
  const { text, query, type } = useAddressQuery(projectId, q, () => cost.current <= QUICK_SEARCH_MS);
  const [chosen, setChosen] = useState<Chosen>('all');

  const { hits, counts, ms } = useMemo(() => {
    const start = performance.now();
    const searched = ready && query !== '';
    return {
      hits: searched ? search(query, { limit: LIMIT, ...(chosen === 'all' ? {} : { kinds: [chosen] }) }) : [],
      counts: searched ? count(query) : new Map<SearchKind, number>(),
      ms: performance.now() - start,
    };
  }, [ready, search, count, query, chosen]);
  useLayoutEffect(() => {
    cost.current = ms;
  }, [ms]);

  const status = !ready ? t('search.indexing') : query !== '' ? t('search.count', { n: hits.length, query }) : t('search.idle');

  const chip = (kind: Chosen) => {
    const n = kind === 'all' ? 0 : (counts.get(kind) ?? 0);
    return (
      <Chip key={kind} selected={chosen === kind} onToggle={() => setChosen(kind)} icon={kind === 'all' ? undefined : KIND_ICONS[kind]}>
        {t(`search.kinds.${kind}`)}
        {n > 0 && ` · ${format.number(n)}`}
      </Chip>
    );
  };

  return (
    <div className="om-wrap om-wrap--narrow">
      <PageHead title={t('search.title')} sub={t('search.sub')} />
      <form onSubmit={(event) => event.preventDefault()}>
        <SearchField
          value={text}
          onChange={type}
          aria-label={t('search.field')}
          placeholder={t('search.placeholder')}
          kbd={null}
          size="md"
          autoFocus
        />
      </form>
      <div className="om-row" role="group" aria-label={t('search.filter')} style={{ flexWrap: 'wrap', gap: 8 }}>
        {chip('all')}
        {KINDS.map(chip)}
      </div>
      <p className="om-small om-muted" role="status" aria-live="polite">
        {status}
      </p>
      {!ready ? (
        <div className="om-stack" style={{ gap: 8 }}>
          <Skeleton height={48} />
          <Skeleton height={48} />
        </div>
      ) : query !== '' && hits.length === 0 ? (
        <EmptyState icon="search" headingLevel={2} title={t('search.empty', { query })}>
          {t('search.emptyHint')}
        </EmptyState>
      ) : (
        <Results projectId={projectId} hits={hits} research={research} />
      )}
    </div>
  );
}

interface ResultsProps {
  projectId: string;
  hits: readonly SearchHit[];
  research: ProjectResearch | null | undefined;
}

/** The hits as links; drawn again only when the results change, not at each key. */
const Results = memo(function Results({ projectId, hits, research }: ResultsProps) {
  const t = useT();
  const router = useRouter();
  const href = useHref();
  const open = (target: HitTarget) => (event: MouseEvent) => {
    if (!isPlainClick(event)) return;
    event.preventDefault();
    void router.navigate(target);
  };
  // The quotations are read once for the whole list, not twice for each hit that is one.
  const listed = research?.quotes();
  const quotes = listed && { quotes: () => listed };
  return (
    <ol className="om-stack om-search-hits" aria-label={t('search.results')} style={{ gap: 2, listStyle: 'none', padding: 0, margin: 0 }}>
      {hits.map((hit) => {
        const target = hitTarget(projectId, hit, quotes);
        return (
          <li key={`${hit.kind}:${hit.id}`}>
            <a className="om-source" href={href(targetPath(target))} onClick={open(target)}>
              <span className="om-source-ico">
                <Icon name={KIND_ICONS[hit.kind]} size={18} />
              </span>
              <div className="om-source-body">
                <strong>{hit.title || t('search.untitled')}</strong>
                <span className="om-caption om-muted" style={{ display: 'block' }}>
                  {t(`search.kind.${hit.kind}`)}
                </span>
                {hit.snippet !== '' && <Snippet text={hit.snippet} highlights={hit.highlights} />}
              </div>
            </a>
          </li>
        );
      })}
    </ol>
  );
});
