// The research page: the list of sources, the shown source with its
// actions, the quotations and the bibliography, and the page's messages.
import { isId, type ProjectResearch, type ProjectStructure, type Quote, type Source } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Button, EmptyState, IconButton, MenuButton, Sheet, type MenuEntry } from '@ombrail/ui';
import { useRouter } from '@tanstack/react-router';
import { useMemo, useRef, useState, type ChangeEvent } from 'react';
import { PendingScreen } from '../../components/screens';
import { address, researchPath } from '../../lib/addresses';
import { useOnline } from '../../lib/browser';
import { useCanEditStructure, useAssets, useResearch, useProject } from '../../lib/hooks';
import { usePageTitle } from '../../lib/title';
import { reportBackgroundError } from '../../lib/local';
import { ProjectFrame } from '../../project/frame/ProjectFrame';
import { ProjectNotFound } from '../../project/frame/ProjectNotFound';
import { useMediaQuery } from '../../project/frame/stored-state';
import { CaptureDialog, NoteDialog } from './AddDialogs';
import { CslDialog, type CslDialogResult } from './CslDialog';
import { IMPORT_ACCEPT, checkImport, sceneChoices, sortQuotes, titleFromFile, type PdfSelection } from './model';
import { LinkScenesDialog, QuoteDialog, type QuoteValues } from './QuoteDialogs';
import { ResearchSide } from './ResearchSide';
import { ResearchToasts, useToasts } from './ResearchToasts';
import { SourceList } from './SourceList';
import { SourceViewer } from './SourceViewer';
import './research.css';

export function ResearchPage({ projectId, sourceId }: { projectId: string; sourceId?: string }) {
  // An address that cannot name a project never reaches the store.
  if (!isId(projectId)) return <ProjectNotFound />;
  return <ResearchLoader projectId={projectId} sourceId={sourceId} />;
}

function ResearchLoader({ projectId, sourceId }: { projectId: string; sourceId?: string }) {
  const { structure, version } = useProject(projectId);
  const { research, version: researchVersion } = useResearch(projectId);
  if (structure === undefined || research === undefined) return <PendingScreen />;
  if (structure === null || research === null) return <ProjectNotFound />;
  return <ResearchScreen projectId={projectId} sourceId={sourceId} structure={structure} version={version} research={research} researchVersion={researchVersion} />;
}

type Dialog =
  | { kind: 'capture' }
  | { kind: 'note' }
  | { kind: 'book' }
  | { kind: 'csl'; source: Source }
  | { kind: 'quote'; sourceId: string; quote?: Quote }
  | { kind: 'link'; quote: Quote }
  | { kind: 'side' };

interface ViewerState {
  sourceId: string | null;
  page: number;
  quoteId: string | null;
}

interface ScreenProps {
  projectId: string;
  sourceId?: string;
  structure: ProjectStructure;
  version: number;
  research: ProjectResearch;
  researchVersion: number;
}

const sourcePath = (projectId: string, sourceId: string) => address('/p/$projectId/research/$sourceId', { projectId, sourceId });

function ResearchScreen({ projectId, sourceId, structure, version, research, researchVersion }: ScreenProps) {
  const t = useT();
  const router = useRouter();
  const online = useOnline();
  const { upload } = useAssets();
  const toasts = useToasts();
  const wide = useMediaQuery('(min-width: 1200px)');
  const mobile = useMediaQuery('(max-width: 767px)');
  const fileInput = useRef<HTMLInputElement>(null);
  const [dialog, setDialog] = useState<Dialog | null>(null);
  // Sources and quotations live in the structure: a role that may not change it is offered nothing that would.
  const editable = useCanEditStructure(projectId);

  // Read again at every change of the structure or of the research: another device's sources appear live.
  const meta = useMemo(() => structure.meta(), [structure, version]);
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

  usePageTitle(shown ? t('research.pageTitleSource', { title: shown.title }) : t('research.title'));

  const open = (id: string) => void router.navigate({ to: '/p/$projectId/research/$sourceId', params: { projectId, sourceId: id } });

  /** A refused model call changes nothing and says so. */
  const guard = (action: () => void): boolean => {
    try {
      action();
      return true;
    } catch {
      toasts.show(t('research.failed'), 'danger');
      return false;
    }
  };

  const chooseFile = () => fileInput.current?.click();
  const importFile = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    // Emptied at once, so the same file can be chosen again.
    event.target.value = '';
    if (!file) return;
    const checked = checkImport(file);
    if ('error' in checked) return toasts.show(t(`research.import.${checked.error}`), 'danger');
    try {
      const assetId = await upload(projectId, file, checked.kind);
      const title = titleFromFile(file.name);
      const id = research.addSource({ kind: checked.kind, title, assetId });
      open(id);
      toasts.show(t('research.import.done', { title }), 'success');
    } catch (error) {
      // The writer reads the toast; the cause goes where failures are looked into.
      reportBackgroundError(error);
      toasts.show(t('research.import.failed'), 'danger');
    }
  };

  const extract = (source: Source, selection: PdfSelection) =>
    guard(() => {
      const id = research.addQuote({
        sourceId: source.id,
        text: selection.text,
        locator: t('research.pdf.locator', { page: selection.page }),
        highlight: { page: selection.page, rects: selection.rects },
      });
      setViewer({ sourceId: source.id, page: selection.page, quoteId: id });
      toasts.show(t('research.quotes.extracted'), 'success');
    });

  const trash = (source: Source) => {
    if (!guard(() => research.trashSource(source.id))) return;
    void router.navigate({ to: '/p/$projectId/research', params: { projectId } });
    toasts.show(t('research.trashed', { title: source.title }), 'success', {
      label: t('research.undo'),
      run: () => void guard(() => research.restoreSource(source.id)),
    });
  };

  const goTo = (quote: Quote) => {
    if (quote.sourceId !== shown?.id) open(quote.sourceId);
    setViewer({ sourceId: quote.sourceId, page: quote.highlight?.page ?? 1, quoteId: quote.id });
    if (dialog?.kind === 'side') setDialog(null);
  };

  const submitBook = (result: CslDialogResult) => {
    setDialog(null);
    let id = '';
    if (!guard(() => (id = research.addSource({ kind: 'book', title: result.title, csl: result.csl, notes: result.notes })))) return;
    if (result.tags.length > 0) guard(() => research.updateSource(id, { tags: result.tags }));
    open(id);
  };

  const submitNote = (title: string, notes: string) => {
    setDialog(null);
    let id = '';
    if (guard(() => (id = research.addSource({ kind: 'note', title, notes })))) open(id);
  };

  const submitCsl = (source: Source, result: CslDialogResult) => {
    setDialog(null);
    guard(() => research.updateSource(source.id, { title: result.title, csl: result.csl, notes: result.notes, tags: result.tags }));
  };

  const submitQuote = (sourceIdOf: string, quote: Quote | undefined, values: QuoteValues) => {
    setDialog(null);
    guard(() => {
      if (quote) research.updateQuote(quote.id, values);
      else research.addQuote({ sourceId: sourceIdOf, ...values });
    });
  };

  const choices = useMemo(() => {
    const manuscript = structure.sharedTree().find((root) => root.type === 'manuscript');
    return manuscript ? sceneChoices(manuscript, t('project.untitled.scene')) : [];
  }, [structure, version, t]);
  const sceneTitle = useMemo(() => {
    const titles = new Map(choices.filter((choice) => choice.selectable).map((choice) => [choice.id, choice.title]));
    return (id: string) => titles.get(id);
  }, [choices]);

  const side = (
    <ResearchSide
      projectId={projectId}
      language={meta.language}
      sources={sources}
      quotes={quotes}
      activeQuoteId={current.quoteId}
      sceneTitle={sceneTitle}
      onGoTo={goTo}
      onLink={editable ? (quote) => setDialog({ kind: 'link', quote }) : undefined}
      onEdit={editable ? (quote) => setDialog({ kind: 'quote', sourceId: quote.sourceId, quote }) : undefined}
      onRemove={editable ? (quote) => void guard(() => research.removeQuote(quote.id)) : undefined}
      onAddQuote={editable && shown ? () => setDialog({ kind: 'quote', sourceId: shown.id }) : undefined}
      notify={toasts.show}
    />
  );

  const sourceActions = (source: Source) => (
    <>
      {editable && <IconButton icon="book-open" size="sm" label={t('research.csl.edit')} onClick={() => setDialog({ kind: 'csl', source })} />}
      {editable && <IconButton icon="message-square-plus" size="sm" label={t('research.quotes.add')} onClick={() => setDialog({ kind: 'quote', sourceId: source.id })} />}
      {!wide && <IconButton icon="book-marked" size="sm" label={t('research.side.open', { n: quotes.length })} onClick={() => setDialog({ kind: 'side' })} />}
      {editable && <IconButton icon="trash-2" size="sm" label={t('research.trash')} onClick={() => trash(source)} />}
    </>
  );

  const bookEntry = { icon: 'book', label: t('research.book.add'), onSelect: () => setDialog({ kind: 'book' }) } as const;
  const noteEntry = { icon: 'sticky-note', label: t('research.note.add'), onSelect: () => setDialog({ kind: 'note' }) } as const;
  const actions = (
    <>
      {!online && <span className="om-caption om-muted">{t('research.capture.offlineShort')}</span>}
      <Button variant="secondary" size="sm" icon="globe" disabled={!online} onClick={() => setDialog({ kind: 'capture' })}>
        {t('research.capture.button')}
      </Button>
      <MenuButton icon="plus" label={t('research.add')} align="end" items={[bookEntry, noteEntry]} />
      <Button size="sm" icon="upload" onClick={chooseFile}>
        {t('research.import.button')}
      </Button>
    </>
  );
  const mobileItems: MenuEntry[] = [
    { icon: 'upload', label: t('research.import.button'), onSelect: chooseFile },
    ...(online ? [{ icon: 'globe' as const, label: t('research.capture.button'), onSelect: () => setDialog({ kind: 'capture' }) }] : []),
    bookEntry,
    noteEntry,
  ];

  const routeSource = sourceId !== undefined && shown !== null ? shown : null;

  return (
    <ProjectFrame
      projectId={projectId}
      structure={structure}
      version={version}
      page={routeSource ? routeSource.title : t('research.title')}
      crumbs={routeSource ? [{ label: t('research.title'), path: researchPath(projectId) }, { label: routeSource.title }] : [{ label: t('research.title') }]}
      mobileTitle={mobile && shown ? shown.title : t('research.title')}
      mobileSub={mobile && shown ? t(`research.kind.${shown.kind}`) : t('research.count', { n: sources.length })}
      backTo={mobile && sourceId !== undefined ? researchPath(projectId) : undefined}
      actions={editable ? actions : undefined}
      mobileActions={editable ? <MenuButton icon="plus" label={t('research.add')} align="end" items={mobileItems} /> : undefined}
      binder={false}
      flush
      current="research"
    >
      <input ref={fileInput} type="file" hidden accept={IMPORT_ACCEPT} aria-label={t('research.import.button')} onChange={(event) => void importFile(event)} />
      <div className="om-research">
        {!(mobile && sourceId !== undefined) && (
          <section className="om-research-list" aria-label={t('research.list.label')}>
            <SourceList sources={sources} quoteCounts={quoteCounts} selectedId={shown?.id ?? null} onSelect={open} />
          </section>
        )}
        {!(mobile && sourceId === undefined) && (
          <section className="om-research-viewer" aria-label={t('research.viewer.label')}>
            {shown ? (
              <SourceViewer
                key={shown.id}
                projectId={projectId}
                source={shown}
                quotes={quotes}
                activeQuoteId={current.quoteId}
                pdfPage={current.page}
                onPdfPage={(page) => setViewer({ sourceId: shown.id, page, quoteId: null })}
                onExtract={editable ? (selection) => void extract(shown, selection) : undefined}
                onNotes={editable ? (notes) => void guard(() => research.updateSource(shown.id, { notes })) : undefined}
                actions={sourceActions(shown)}
              />
            ) : missing ? (
              <EmptyState icon="book-marked" headingLevel={2} title={t('research.viewer.missing')}>
                {t('research.viewer.missingBody')}
              </EmptyState>
            ) : (
              <EmptyState icon="book-marked" headingLevel={2} title={t('research.viewer.none')}>
                {t('research.viewer.noneBody')}
              </EmptyState>
            )}
          </section>
        )}
        <aside className="om-research-side" aria-label={t('research.side.label')}>
          {wide && side}
        </aside>
      </div>
      {dialog?.kind === 'side' && !wide && (
        <Sheet title={t('research.side.label')} onClose={() => setDialog(null)}>
          {side}
        </Sheet>
      )}
      {editable && dialog?.kind === 'capture' && (
        <CaptureDialog
          projectId={projectId}
          onClose={() => setDialog(null)}
          onCaptured={(id) => {
            setDialog(null);
            open(id);
            toasts.show(t('research.capture.done'), 'success');
          }}
        />
      )}
      {editable && dialog?.kind === 'note' && <NoteDialog onClose={() => setDialog(null)} onSubmit={submitNote} />}
      {editable && dialog?.kind === 'book' && <CslDialog mode="book" onClose={() => setDialog(null)} onSubmit={submitBook} />}
      {editable && dialog?.kind === 'csl' && (
        <CslDialog
          mode="edit"
          initial={{
            title: dialog.source.title,
            csl: dialog.source.csl,
            notes: dialog.source.notes,
            tags: dialog.source.tags,
            type: dialog.source.kind === 'web' ? 'webpage' : dialog.source.kind === 'book' ? 'book' : 'document',
            url: dialog.source.url,
          }}
          onClose={() => setDialog(null)}
          onSubmit={(result) => submitCsl(dialog.source, result)}
        />
      )}
      {editable && dialog?.kind === 'quote' && (
        <QuoteDialog
          initial={dialog.quote ? { text: dialog.quote.text, locator: dialog.quote.locator, note: dialog.quote.note } : undefined}
          onClose={() => setDialog(null)}
          onSubmit={(values) => submitQuote(dialog.sourceId, dialog.quote, values)}
        />
      )}
      {editable && dialog?.kind === 'link' && (
        <LinkScenesDialog
          choices={choices}
          selected={dialog.quote.sceneIds}
          onClose={() => setDialog(null)}
          onSubmit={(sceneIds) => {
            setDialog(null);
            guard(() => research.updateQuote(dialog.quote.id, { sceneIds }));
          }}
        />
      )}
      <ResearchToasts toasts={toasts} />
    </ProjectFrame>
  );
}
