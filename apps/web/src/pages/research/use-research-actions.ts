import type { ProjectResearch, Quote, Source } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { useRouter } from '@tanstack/react-router';
import type { ChangeEvent } from 'react';
import { useAssets } from '../../lib/hooks';
import { reportBackgroundError } from '../../lib/local';
import type { CslDialogResult } from './CslDialog';
import { checkImport, titleFromFile, type PdfSelection } from './model';
import type { QuoteValues } from './QuoteDialogs';
import type { ToastsController } from './ResearchToasts';
import type { ViewerState } from './use-shown-source';

export interface ResearchActionsOptions {
  projectId: string;
  research: ProjectResearch;
  toasts: ToastsController;
  shown: Source | null;
  setViewer: (viewer: ViewerState) => void;
  /** Closes the dialog open, if any. */
  closeDialog: () => void;
  /** Closes the quotations' sheet when it is open. */
  closeSide: () => void;
}

/** What the research page does: every change goes through the model, and a refused one changes nothing and says so. */
export function useResearchActions({ projectId, research, toasts, shown, setViewer, closeDialog, closeSide }: ResearchActionsOptions) {
  const t = useT();
  const router = useRouter();
  const { upload } = useAssets();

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
    closeSide();
  };

  const submitBook = (result: CslDialogResult) => {
    closeDialog();
    let id = '';
    if (!guard(() => (id = research.addSource({ kind: 'book', title: result.title, csl: result.csl, notes: result.notes })))) return;
    if (result.tags.length > 0) guard(() => research.updateSource(id, { tags: result.tags }));
    open(id);
  };

  const submitNote = (title: string, notes: string) => {
    closeDialog();
    let id = '';
    if (guard(() => (id = research.addSource({ kind: 'note', title, notes })))) open(id);
  };

  const submitCsl = (source: Source, result: CslDialogResult) => {
    closeDialog();
    guard(() => research.updateSource(source.id, { title: result.title, csl: result.csl, notes: result.notes, tags: result.tags }));
  };

  const submitQuote = (sourceIdOf: string, quote: Quote | undefined, values: QuoteValues) => {
    closeDialog();
    guard(() => {
      if (quote) research.updateQuote(quote.id, values);
      else research.addQuote({ sourceId: sourceIdOf, ...values });
    });
  };

  const linkScenes = (quote: Quote, sceneIds: string[]) => {
    closeDialog();
    guard(() => research.updateQuote(quote.id, { sceneIds }));
  };

  return { open, guard, importFile, extract, trash, goTo, submitBook, submitNote, submitCsl, submitQuote, linkScenes };
}

export type ResearchActions = ReturnType<typeof useResearchActions>;
