// One source shown by its kind: the PDF viewer, an image, the captured
// page's reader, or the text of a book or a note with the author's notes.
import type { Quote, Source } from '@ombrail/core';
import { useFormat, useT } from '@ombrail/i18n/react';
import { Alert, Button, Skeleton, Textarea, isPlainClick } from '@ombrail/ui';
import { lazy, Suspense, useEffect, useMemo, useRef, useState, type MouseEvent, type ReactNode } from 'react';
import { useAsset, useUnwrittenGuard, type AssetStatus } from '../../lib/hooks';
import { IS_DESKTOP } from '../../lib/platform';
import { useServices } from '../../lib/services';
import { NOTES_SAVE_MS, READER_CSP, authorYear, cslFor, readerDocument, safeHttpUrl, type PdfSelection } from './model';
import { ViewerBar } from './ViewerBar';

// The PDF library comes with the viewer's module, when the first PDF is shown.
const PdfViewer = lazy(() => import('./PdfViewer').then((module) => ({ default: module.PdfViewer })));

export interface SourceViewerProps {
  /** The project a downloaded file stays under on this device. */
  projectId: string;
  source: Source;
  /** The quotations of this source. */
  quotes: readonly Quote[];
  activeQuoteId: string | null;
  pdfPage: number;
  onPdfPage: (page: number) => void;
  /** None for a role that may not change the research: nothing is offered that would. */
  onExtract?: (selection: PdfSelection) => void;
  /** None for a role that may not change the research: the notes are read only. */
  onNotes?: (notes: string) => void;
  actions?: ReactNode;
}

export function SourceViewer(props: SourceViewerProps) {
  switch (props.source.kind) {
    case 'pdf':
      return <PdfView {...props} />;
    case 'image':
      return <ImageView {...props} />;
    case 'web':
      return <WebView {...props} />;
    default:
      return <TextView source={props.source} onNotes={props.onNotes} actions={props.actions} />;
  }
}

/** Why a file is not shown: still loading, not on this device, or unreadable. */
function AssetNotice({ status }: { status: AssetStatus }) {
  const t = useT();
  if (status === 'loading') return <Skeleton height={320} />;
  if (status === 'missing') return <Alert tone="info" icon="cloud-off" title={t('research.asset.missing')} />;
  return <Alert tone="danger" title={t('research.asset.error')} />;
}

function PdfView({ projectId, source, quotes, activeQuoteId, pdfPage, onPdfPage, onExtract, actions }: SourceViewerProps) {
  const file = useAsset(source.assetId, projectId);
  if (file.url === null) {
    return (
      <>
        <ViewerBar title={source.title} actions={actions} />
        <AssetNotice status={file.status === 'ready' ? 'error' : file.status} />
      </>
    );
  }
  return (
    <Suspense fallback={<Skeleton height={480} />}>
      <PdfViewer
        url={file.url}
        title={source.title}
        page={pdfPage}
        onPageChange={onPdfPage}
        quotes={quotes}
        activeQuoteId={activeQuoteId}
        onExtract={onExtract}
        actions={actions}
      />
    </Suspense>
  );
}

function ImageView({ projectId, source, actions }: SourceViewerProps) {
  const file = useAsset(source.assetId, projectId);
  return (
    <>
      <ViewerBar title={source.title} detail={authorYear(source.csl)} actions={actions} />
      <div className="om-viewer-scroll">
        {file.url !== null ? <img className="om-viewer-img" src={file.url} alt={source.title} /> : <AssetNotice status={file.status === 'ready' ? 'error' : file.status} />}
      </div>
    </>
  );
}

/** The archive's text, read from its object address. */
function useArchiveText(url: string | null): { text: string | null; failed: boolean } {
  const [read, setRead] = useState<{ url: string; text: string | null; failed: boolean } | null>(null);
  useEffect(() => {
    if (url === null) return undefined;
    let alive = true;
    fetch(url)
      .then((response) => response.text())
      .then(
        (text) => alive && setRead({ url, text, failed: false }),
        () => alive && setRead({ url, text: null, failed: true }),
      );
    return () => {
      alive = false;
    };
  }, [url]);
  return read !== null && read.url === url ? read : { text: null, failed: false };
}

/** "Open the original": a new browsing context without opener or referrer; on the desktop, the system's browser. */
function OriginalLink({ url }: { url: string }) {
  const t = useT();
  const { navigateExternal } = useServices();
  const open = (event: MouseEvent<HTMLAnchorElement>) => {
    if (!IS_DESKTOP || !isPlainClick(event)) return;
    event.preventDefault();
    // The opener takes https only; anything else comes back as its notice.
    navigateExternal(url);
  };
  return (
    <Button as="a" variant="ghost" size="sm" icon="external-link" href={url} target="_blank" rel="noopener noreferrer" referrerPolicy="no-referrer" onClick={open}>
      {t('research.web.original')}
    </Button>
  );
}

function WebView({ projectId, source, actions }: SourceViewerProps) {
  const t = useT();
  const format = useFormat();
  const file = useAsset(source.archiveAssetId, projectId);
  const archive = useArchiveText(file.url);
  const status: AssetStatus = archive.failed ? 'error' : file.url !== null && archive.text === null ? 'loading' : file.status;
  const reader = useMemo(() => (archive.text === null ? null : readerDocument(archive.text)), [archive.text]);
  const original = safeHttpUrl(source.url);
  return (
    <>
      <ViewerBar
        title={source.title}
        detail={t('research.web.captured', { date: format.date(source.createdAt) })}
        actions={
          <>
            {original !== null && <OriginalLink url={original} />}
            {actions}
          </>
        }
      />
      {source.archiveAssetId === null ? (
        <Alert tone="info" title={t('research.web.noArchive')} />
      ) : reader !== null ? (
        <iframe
          className="om-reader-frame"
          title={t('research.web.frame', { title: source.title })}
          // No scripts, an opaque origin: the page reaches nothing of the application.
          sandbox="allow-popups allow-popups-to-escape-sandbox"
          referrerPolicy="no-referrer"
          // Where the frame's own attribute is ignored, the document's policy still holds.
          {...{ csp: READER_CSP }}
          srcDoc={reader}
        />
      ) : (
        <AssetNotice status={status} />
      )}
    </>
  );
}

interface TextViewProps {
  source: Source;
  onNotes?: (notes: string) => void;
  actions?: ReactNode;
}

/** A book's data and notes, or a note's text, saved while typing. */
function TextView({ source, onNotes, actions }: TextViewProps) {
  const t = useT();
  const [value, setValue] = useState(source.notes);
  const handed = useRef(source.notes);
  const pending = useRef<{ timer: ReturnType<typeof setTimeout>; value: string } | null>(null);
  const latest = useRef(onNotes);
  latest.current = onNotes;

  // A change still waiting when the view closes, the page hides or the window
  // closes is handed on, not lost; leaving the page asks first while it waits.
  const setWaiting = useUnwrittenGuard(() => {
    if (pending.current) handOn(pending.current.value);
  });
  const handOn = (text: string) => {
    if (pending.current) clearTimeout(pending.current.timer);
    pending.current = null;
    setWaiting(false);
    if (text === handed.current) return;
    handed.current = text;
    latest.current?.(text);
  };

  const change = (text: string) => {
    setValue(text);
    setWaiting(true);
    if (pending.current) clearTimeout(pending.current.timer);
    pending.current = { value: text, timer: setTimeout(() => handOn(text), NOTES_SAVE_MS) };
  };

  const book = source.kind === 'book';
  return (
    <>
      <ViewerBar title={source.title} detail={authorYear(source.csl)} actions={actions} />
      <div className="om-viewer-scroll">
        <div className="om-viewer-doc">
          {book && <BookSummary source={source} />}
          <Textarea
            serif
            rows={12}
            label={book ? t('research.notes.label') : t('research.note.body')}
            value={value}
            readOnly={onNotes === undefined}
            onChange={(event) => change(event.target.value)}
            onBlur={() => handOn(value)}
          />
        </div>
      </div>
    </>
  );
}

function BookSummary({ source }: { source: Source }) {
  const t = useT();
  const csl = cslFor(source);
  const authors = (Array.isArray(csl?.author) ? csl.author : [])
    .map((name) => name.literal || [name.given, name.family].filter(Boolean).join(' '))
    .filter((name) => name !== '')
    .join(', ');
  const year = csl?.issued?.['date-parts']?.[0]?.[0];
  const rows: [string, unknown][] = [
    ['research.csl.authors', authors],
    ['research.csl.publisher', csl?.publisher],
    ['research.csl.place', csl?.['publisher-place']],
    ['research.csl.year', year],
    ['research.csl.isbn', csl?.ISBN],
  ];
  const shown = rows.filter(([, value]) => (typeof value === 'string' && value !== '') || typeof value === 'number');
  if (shown.length === 0) return <p className="om-caption om-muted">{t('research.csl.none')}</p>;
  return (
    <dl className="om-viewer-summary">
      {shown.map(([key, value]) => (
        <div key={key} style={{ display: 'contents' }}>
          <dt>{t(key)}</dt>
          <dd>{String(value)}</dd>
        </div>
      ))}
    </dl>
  );
}
