// One page of a PDF at a time: its canvas, the highlights of the source's
// quotations, and the text layer a passage is selected in and extracted from.
import type { Quote } from '@ombrail/core';
import { useFormat, useT } from '@ombrail/i18n/react';
import { Alert, IconButton, Skeleton } from '@ombrail/ui';
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { START_ZOOM, ZOOM_STEPS, cleanSelection, clampPage, nextZoom, pdfRectToBox, selectionToPdfRects, type PdfSelection, type PdfViewport } from './model';
import { isCancelled, loadPdf, type PdfDocumentHandle } from './pdf';
import { ViewerBar } from './ViewerBar';

export interface PdfViewerProps {
  url: string;
  title: string;
  /** The asked page, from 1. */
  page: number;
  onPageChange: (page: number) => void;
  quotes: readonly Quote[];
  activeQuoteId: string | null;
  /** Turns the selected passage into a quotation; none for a role that may not add one. */
  onExtract?: (selection: PdfSelection) => void;
  actions?: ReactNode;
}

type Loaded = { url: string; doc: PdfDocumentHandle } | { url: string; failed: true };

export function PdfViewer({ url, title, page: asked, onPageChange, quotes, activeQuoteId, onExtract, actions }: PdfViewerProps) {
  const t = useT();
  const format = useFormat();
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [scale, setScale] = useState(START_ZOOM);
  const [drawn, setDrawn] = useState<{ page: number; viewport: PdfViewport } | null>(null);
  const [pageFailed, setPageFailed] = useState(false);
  const [selection, setSelection] = useState<PdfSelection | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const textLayer = useRef<HTMLDivElement>(null);

  const current = loaded !== null && loaded.url === url ? loaded : null;
  const doc = current !== null && 'doc' in current ? current.doc : null;
  const status = current === null ? 'loading' : 'failed' in current || pageFailed ? 'error' : 'ready';
  const pages = doc?.pages ?? 0;
  const page = clampPage(asked, pages);

  // The page and scale asked last, for a document that opens in between renders.
  const wanted = useRef({ asked, scale });
  wanted.current = { asked, scale };
  const drawing = useRef<{ doc: PdfDocumentHandle; page: number; scale: number; stop(): void } | null>(null);

  /**
   * Draws one page at a time: another page or scale cancels the drawing under
   * way; the same one asked again keeps it.
   */
  const show = useCallback((doc: PdfDocumentHandle, page: number, scale: number) => {
    const under = drawing.current;
    if (under !== null && under.doc === doc && under.page === page && under.scale === scale) return;
    under?.stop();
    let alive = true;
    const tasks: { cancel(): void }[] = [];
    drawing.current = {
      doc,
      page,
      scale,
      stop() {
        alive = false;
        for (const task of tasks) task.cancel();
      },
    };
    doc.page(page).then(
      (handle) => {
        if (!alive || !canvas.current || !textLayer.current) return;
        const viewport = handle.viewport(scale);
        setDrawn({ page, viewport });
        const painting = handle.render(canvas.current, viewport);
        const text = handle.renderText(textLayer.current, viewport);
        tasks.push(painting, text);
        painting.promise.then(
          // The page shown comes first; the next is drawn ahead once it is.
          () => {
            if (alive && page < doc.pages) doc.prepare(page + 1, scale);
          },
          (error: unknown) => {
            if (alive && !isCancelled(error)) setPageFailed(true);
          },
        );
        // Without its text a page still shows; only selecting in it is lost.
        text.promise.catch(() => undefined);
      },
      () => {
        if (alive) setPageFailed(true);
      },
    );
  }, []);

  const stopDrawing = useCallback(() => {
    drawing.current?.stop();
    drawing.current = null;
  }, []);

  // Each address opens its own document; one that arrives too late is closed
  // at once. Its page is drawn as soon as it opens, not a render later.
  useLayoutEffect(() => {
    let alive = true;
    let opened: PdfDocumentHandle | null = null;
    setPageFailed(false);
    loadPdf(url).then(
      (handle) => {
        if (!alive) return handle.destroy();
        opened = handle;
        show(handle, clampPage(wanted.current.asked, handle.pages), wanted.current.scale);
        setLoaded({ url, doc: handle });
      },
      () => {
        if (alive) setLoaded({ url, failed: true });
      },
    );
    return () => {
      alive = false;
      stopDrawing();
      opened?.destroy();
    };
  }, [url, show, stopDrawing]);

  // A change of page or zoom draws before the screen is painted again.
  useLayoutEffect(() => {
    if (doc === null) stopDrawing();
    else show(doc, page, scale);
  }, [doc, page, scale, show, stopDrawing]);

  const viewport = drawn?.page === page ? drawn.viewport : null;

  // The document's selection, read whenever it changes: only a passage of the text layer counts.
  useEffect(() => {
    const onChange = () => {
      const chosen = document.getSelection();
      const layer = textLayer.current;
      const pageBox = box.current;
      if (!chosen || chosen.isCollapsed || chosen.rangeCount === 0 || !layer || !pageBox || !viewport) return setSelection(null);
      const range = chosen.getRangeAt(0);
      if (!layer.contains(range.commonAncestorContainer)) return setSelection(null);
      const text = cleanSelection(chosen.toString());
      if (text === '') return setSelection(null);
      const origin = pageBox.getBoundingClientRect();
      // The blank block that follows a selection under way is no part of the passage.
      const blank = layer.querySelector('.endOfContent');
      const rects = blank !== null ? textRects(range, blank) : [...range.getClientRects()];
      setSelection({ text, page, rects: selectionToPdfRects(rects, origin, viewport) });
    };
    document.addEventListener('selectionchange', onChange);
    return () => document.removeEventListener('selectionchange', onChange);
  }, [page, viewport]);

  const offered = selection !== null && selection.page === page ? selection : null;

  const extract = () => {
    if (offered === null || onExtract === undefined) return;
    onExtract(offered);
    document.getSelection()?.removeAllRanges();
    setSelection(null);
  };

  const controls = (
    <>
      <IconButton icon="chevron-left" size="sm" label={t('research.pdf.prev')} disabled={page <= 1} onClick={() => onPageChange(page - 1)} />
      <IconButton icon="chevron-right" size="sm" label={t('research.pdf.next')} disabled={page >= pages} onClick={() => onPageChange(page + 1)} />
      <IconButton icon="minus" size="sm" label={t('research.pdf.zoomOut')} disabled={scale <= ZOOM_STEPS[0]!} onClick={() => setScale((s) => nextZoom(s, -1))} />
      <span className="om-small om-num" aria-live="polite">
        {format.percent(scale)}
      </span>
      <IconButton icon="plus" size="sm" label={t('research.pdf.zoomIn')} disabled={scale >= ZOOM_STEPS[ZOOM_STEPS.length - 1]!} onClick={() => setScale((s) => nextZoom(s, 1))} />
      {onExtract && (
        <IconButton
          icon="quote"
          size="sm"
          label={t('research.pdf.extract')}
          pressed={offered !== null}
          disabled={offered === null}
          // The text's selection must survive the press.
          onMouseDown={(event) => event.preventDefault()}
          onClick={extract}
        />
      )}
      {actions}
    </>
  );

  const boxes =
    viewport === null
      ? []
      : quotes.flatMap((quote) =>
          quote.highlight && quote.highlight.page === page
            ? quote.highlight.rects.flatMap((rect, index) => {
                const placed = Array.isArray(rect) ? pdfRectToBox(rect, viewport) : null;
                return placed === null ? [] : [{ key: `${quote.id}:${index}`, active: quote.id === activeQuoteId, placed }];
              })
            : [],
        );

  // The page box keeps the last drawn page's size while the next is fetched,
  // so that nothing around it moves in between.
  const sized = drawn?.viewport;
  const pageStyle = {
    width: sized?.width,
    height: sized?.height,
    '--total-scale-factor': sized?.scale,
  } as CSSProperties;

  return (
    <>
      <ViewerBar title={title} detail={pages > 0 ? t('research.pdf.page', { page, pages }) : undefined} actions={controls} />
      {status === 'error' ? (
        <Alert tone="danger" title={t('research.pdf.failed')} />
      ) : (
        <div className="om-pdf-scroll" role="region" aria-label={t('research.pdf.region', { title })} tabIndex={0}>
          {status === 'loading' && <Skeleton height={480} />}
          <p className="om-sr" aria-live="polite">
            {offered !== null ? t('research.pdf.selected') : ''}
          </p>
          <div ref={box} className="om-pdf-page" style={pageStyle} hidden={status !== 'ready'}>
            <canvas ref={canvas} aria-hidden="true" />
            <div className="om-pdf-hls" aria-hidden="true">
              {boxes.map(({ key, active, placed }) => (
                <span
                  key={key}
                  className={active ? 'om-hl om-hl--active' : 'om-hl'}
                  style={{ left: placed.left, top: placed.top, width: placed.width, height: placed.height }}
                />
              ))}
            </div>
            <div ref={textLayer} className="om-pdf-text" />
          </div>
          {status === 'ready' && <p className="om-caption om-muted om-pdf-hint">{t('research.pdf.hint')}</p>}
        </div>
      )}
    </>
  );
}

/** The boxes of a range's text, without the blank block it may hold. */
function textRects(range: Range, blank: Element): DOMRect[] {
  const [outer] = blank.getClientRects();
  return [...range.getClientRects()].filter(
    (r) => outer === undefined || !(r.left === outer.left && r.top === outer.top && r.width === outer.width && r.height === outer.height),
  );
}
