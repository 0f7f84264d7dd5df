import type { Quote, Source } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { CaptureDialog, NoteDialog } from './AddDialogs';
import { CslDialog } from './CslDialog';
import type { SceneChoice } from './model';
import { LinkScenesDialog, QuoteDialog } from './QuoteDialogs';
import type { ToastsController } from './ResearchToasts';
import type { ResearchActions } from './use-research-actions';

/** The dialog open over the research page, if any. */
export type ResearchDialog =
  | { kind: 'capture' }
  | { kind: 'note' }
  | { kind: 'book' }
  | { kind: 'csl'; source: Source }
  | { kind: 'quote'; sourceId: string; quote?: Quote }
  | { kind: 'link'; quote: Quote }
  | { kind: 'side' };

export interface ResearchDialogsProps {
  projectId: string;
  dialog: ResearchDialog | null;
  onClose: () => void;
  choices: readonly SceneChoice[];
  actions: ResearchActions;
  toasts: ToastsController;
}

/** The dialogs that add or change sources and quotations: shown only to a role that may change the structure. */
export function ResearchDialogs({ projectId, dialog, onClose, choices, actions, toasts }: ResearchDialogsProps) {
  const t = useT();
  switch (dialog?.kind) {
    case 'capture':
      return (
        <CaptureDialog
          projectId={projectId}
          onClose={onClose}
          onCaptured={(id) => {
            onClose();
            actions.open(id);
            toasts.show(t('research.capture.done'), 'success');
          }}
        />
      );
    case 'note':
      return <NoteDialog onClose={onClose} onSubmit={actions.submitNote} />;
    case 'book':
      return <CslDialog mode="book" onClose={onClose} onSubmit={actions.submitBook} />;
    case 'csl':
      return (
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
          onClose={onClose}
          onSubmit={(result) => actions.submitCsl(dialog.source, result)}
        />
      );
    case 'quote':
      return (
        <QuoteDialog
          initial={dialog.quote ? { text: dialog.quote.text, locator: dialog.quote.locator, note: dialog.quote.note } : undefined}
          onClose={onClose}
          onSubmit={(values) => actions.submitQuote(dialog.sourceId, dialog.quote, values)}
        />
      );
    case 'link':
      return <LinkScenesDialog choices={choices} selected={dialog.quote.sceneIds} onClose={onClose} onSubmit={(sceneIds) => actions.linkScenes(dialog.quote, sceneIds)} />;
    default:
      return null;
  }
}
