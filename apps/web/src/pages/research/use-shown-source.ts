import type { ProjectResearch, Source } from '@ombrail/core';
import { useMemo, useState } from 'react';
import { sortQuotes } from './model';

/** What the viewer shows of its source: the PDF page, and the quotation picked. */
export interface ViewerState {
  sourceId: string | null;
  page: number;
  quoteId: string | null;
}

/**
 * The sources, the one shown (the address's, else the first on a wide
 * window), the viewer's state for it and its quotations. Read again at every
 * change of the research: another device's sources appear live.
 */
export function useShownSource(research: ProjectResearch, researchVersion: number, sourceId: string | undefined, mobile: boolean) {
  const sources = useMemo(() => research.sources(), [research, researchVersion]);
  const visibleQuotes = useMemo(() => research.quotes(), [research, researchVersion]);

  const named = sourceId !== undefined ? research.source(sourceId) : undefined;
  const missing = sourceId !== undefined && (named === undefined || named.trashedAt !== null);
  const shown: Source | null = sourceId !== undefined ? (missing ? null : named!) : mobile ? null : (sources[0] ?? null);

  // The viewer state starts again whenever the shown source changes to one it
  // does not name; a quotation of another source names it before it shows.
  const shownId = shown?.id ?? null;
  const [viewer, setViewer] = useState<ViewerState>({ sourceId: shownId, page: 1, quoteId: null });
  const [seen, setSeen] = useState(shownId);
  if (seen !== shownId) {
    setSeen(shownId);
    if (viewer.sourceId !== shownId) setViewer({ sourceId: shownId, page: 1, quoteId: null });
  }
  const current: ViewerState = viewer.sourceId === shownId ? viewer : { sourceId: shownId, page: 1, quoteId: null };

  const quotes = useMemo(
    () => sortQuotes(shown === null ? visibleQuotes : visibleQuotes.filter((quote) => quote.sourceId === shown.id)),
    [visibleQuotes, shown?.id],
  );
  const quoteCounts = useMemo(() => {
    const counts = new Map<string, number>();
    for (const quote of visibleQuotes) counts.set(quote.sourceId, (counts.get(quote.sourceId) ?? 0) + 1);
    return counts;
  }, [visibleQuotes]);

  return { sources, shown, missing, current, setViewer, quotes, quoteCounts };
}
