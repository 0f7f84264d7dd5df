// The research page: the list of sources, the shown source with its
// actions, the quotations and the bibliography, and the page's messages.
import { isId, type ProjectResearch, type ProjectStructure, type Source } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { EmptyState, IconButton, Sheet } from '@ombrail/ui';
import { useMemo, useRef, useState } from 'react';
import { PendingScreen } from '../../components/screens';
import { researchPath } from '../../lib/addresses';
import { useMediaQuery, useOnline } from '../../lib/browser';
import { useCanEditStructure, useResearch, useProject } from '../../lib/hooks';
import { usePageTitle } from '../../lib/title';
import { ProjectFrame } from '../../project/frame/ProjectFrame';
import { ProjectNotFound } from '../../project/frame/ProjectNotFound';
import { IMPORT_ACCEPT, sceneChoices } from './model';
import { ResearchDialogs, type ResearchDialog } from './ResearchDialogs';
import { ResearchHeadActions } from './ResearchHeadActions';
import { ResearchSide } from './ResearchSide';
import { ResearchToasts, useToasts } from './ResearchToasts';
import { SourceList } from './SourceList';
import { SourceViewer } from './SourceViewer';
import { useResearchActions } from './use-research-actions';
import { useShownSource } from './use-shown-source';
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

interface ScreenProps {
  projectId: string;
  sourceId?: string;
  structure: ProjectStructure;
  version: number;
  research: ProjectResearch;
  researchVersion: number;
}

function ResearchScreen({ projectId, sourceId, structure, version, research, researchVersion }: ScreenProps) {
  const t = useT();
  const online = useOnline();
  const toasts = useToasts();
  const wide = useMediaQuery('(min-width: 1200px)');
  const mobile = useMediaQuery('(max-width: 767px)');
  const fileInput = useRef<HTMLInputElement>(null);
  const [dialog, setDialog] = useState<ResearchDialog | null>(null);
  // Sources and quotations live in the structure: a role that may not change it is offered nothing that would.
  const editable = useCanEditStructure(projectId);

  // Read again at every change of the structure: another device's changes appear live.
  const meta = useMemo(() => structure.meta(), [structure, version]);
  const { sources, shown, missing, current, setViewer, quotes, quoteCounts } = useShownSource(research, researchVersion, sourceId, mobile);

  usePageTitle(shown ? t('research.pageTitleSource', { title: shown.title }) : t('research.title'));

  const closeDialog = () => setDialog(null);
  const actions = useResearchActions({
    projectId,
    research,
    toasts,
    shown,
    setViewer,
    closeDialog,
    closeSide: () => {
      if (dialog?.kind === 'side') setDialog(null);
    },
  });
  const { open, guard } = actions;
  const chooseFile = () => fileInput.current?.click();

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
      onGoTo={actions.goTo}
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
      {editable && <IconButton icon="trash-2" size="sm" label={t('research.trash')} onClick={() => actions.trash(source)} />}
    </>
  );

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
      actions={editable ? <ResearchHeadActions online={online} openDialog={setDialog} chooseFile={chooseFile} /> : undefined}
      mobileActions={editable ? <ResearchHeadActions online={online} openDialog={setDialog} chooseFile={chooseFile} mobile /> : undefined}
      binder={false}
      flush
      current="research"
    >
      <input ref={fileInput} type="file" hidden accept={IMPORT_ACCEPT} aria-label={t('research.import.button')} onChange={(event) => void actions.importFile(event)} />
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
                onExtract={editable ? (selection) => void actions.extract(shown, selection) : undefined}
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
        <Sheet title={t('research.side.label')} onClose={closeDialog}>
          {side}
        </Sheet>
      )}
      {editable && <ResearchDialogs projectId={projectId} dialog={dialog} onClose={closeDialog} choices={choices} actions={actions} toasts={toasts} />}
      <ResearchToasts toasts={toasts} />
    </ProjectFrame>
  );
}
