// Where a search hit leads, and the search screen's pace.
import type { ProjectResearch, SearchHit } from '@ombrail/core';

/** The most results listed for one query. */
export const LIMIT = 50;
/** The pause in typing after which the query is written into the address. */
export const URL_DELAY = 400;
/**
 * A search that took longer than this (hits and counts, in milliseconds)
 * leaves the next query to a transition: below it, a key's hits are drawn in
 * the key's own frame.
 */
export const QUICK_SEARCH_MS = 12;

/** Where a hit leads, as a route of the table and its parameters. */
export type HitTarget =
  | { to: '/p/$projectId/n/$nodeId'; params: { projectId: string; nodeId: string } }
  | { to: '/p/$projectId/entities/$entityId'; params: { projectId: string; entityId: string } }
  | { to: '/p/$projectId/research/$sourceId'; params: { projectId: string; sourceId: string } }
  | { to: '/p/$projectId/research'; params: { projectId: string } };

/** What placing a quotation needs of the research model: its visible quotations. */
export type QuoteList = Pick<ProjectResearch, 'quotes'>;

/** A quotation opens its source; one no longer among the visible quotations opens the research page. */
export function hitTarget(projectId: string, hit: Pick<SearchHit, 'id' | 'kind'>, research?: QuoteList | null): HitTarget {
  switch (hit.kind) {
    case 'scene':
    case 'note':
      return { to: '/p/$projectId/n/$nodeId', params: { projectId, nodeId: hit.id } };
    case 'entity':
      return { to: '/p/$projectId/entities/$entityId', params: { projectId, entityId: hit.id } };
    case 'source':
      return { to: '/p/$projectId/research/$sourceId', params: { projectId, sourceId: hit.id } };
    case 'quote': {
      const quote = research?.quotes().find((candidate) => candidate.id === hit.id);
      return quote ? { to: '/p/$projectId/research/$sourceId', params: { projectId, sourceId: quote.sourceId } } : { to: '/p/$projectId/research', params: { projectId } };
    }
  }
}

/** The path of a hit, each id encoded as one address segment. */
export function hitPath(projectId: string, hit: Pick<SearchHit, 'id' | 'kind'>, research?: QuoteList | null): string {
  return targetPath(hitTarget(projectId, hit, research));
}

/** The path of a target, each id encoded as one address segment. */
export function targetPath({ to, params }: HitTarget): string {
  return to.replace(/\$(\w+)/g, (_, name: string) => encodeURIComponent((params as Record<string, string>)[name] ?? ''));
}

