import { useT } from '@ombrail/i18n/react';
import { useState } from 'react';
import { Button } from '../../base/actions';
import { Modal } from '../../base/feedback';
import { Input } from '../../forms/fields';

export interface FootnoteDialogProps {
  open?: boolean;
  onSubmit?: (text: string) => void;
  onClose?: () => void;
  inline?: boolean;
}

/** Asks for a footnote's text; the caller closes it once the text is taken. */
export function FootnoteDialog({ open = true, onSubmit, onClose, inline = false }: FootnoteDialogProps) {
  const t = useT();
  const [draft, setDraft] = useState('');
  const text = draft.trim();

  const close = () => {
    setDraft('');
    onClose?.();
  };
  const submit = () => {
    if (text === '') return;
    setDraft('');
    onSubmit?.(text);
  };

  return (
    <Modal
      open={open}
      inline={inline}
      title={t('ui.footnoteDialog.title')}
      onClose={close}
      actions={
        <>
          <Button variant="ghost" onClick={close}>
            {t('ui.footnoteDialog.cancel')}
          </Button>
          <Button disabled={text === ''} onClick={submit}>
            {t('ui.footnoteDialog.insert')}
          </Button>
        </>
      }
    >
      <Input
        // Mounted with the open dialog, so it takes the focus each time.
        autoFocus
        label={t('ui.footnoteDialog.label')}
        value={draft}
        onChange={(event) => setDraft(event.target.value)}
        onKeyDown={(event) => {
          if (event.key !== 'Enter') return;
          event.preventDefault();
          submit();
        }}
      />
    </Modal>
  );
}
