// New sources that are not files: a web page captured by the server, and a
// free note.
import { isCodedError } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Alert, Button, Input, Modal, Textarea } from '@ombrail/ui';
import { useState, type FormEvent } from 'react';
import { useOnline } from '../../lib/browser';
import { useAssets } from '../../lib/hooks';
import { safeHttpUrl } from './model';

type CaptureError = 'offline' | 'notAllowed' | 'failed';

export interface CaptureDialogProps {
  projectId: string;
  onCaptured: (sourceId: string) => void;
  onClose: () => void;
}

export function CaptureDialog({ projectId, onCaptured, onClose }: CaptureDialogProps) {
  const t = useT();
  const online = useOnline();
  const { captureWeb } = useAssets();
  const [address, setAddress] = useState('');
  const [invalid, setInvalid] = useState(false);
  const [error, setError] = useState<CaptureError | null>(null);
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    const url = safeHttpUrl(address);
    setInvalid(url === null);
    // Nothing leaves for an address that is not plain http or https.
    if (url === null) return;
    if (!online) return setError('offline');
    setBusy(true);
    setError(null);
    try {
      const sourceId = await captureWeb(projectId, url);
      onCaptured(sourceId);
    } catch (failure) {
      setError(isCodedError(failure, 'url_not_allowed') ? 'notAllowed' : 'failed');
      setBusy(false);
    }
  };

  return (
    <Modal
      title={t('research.capture.title')}
      onClose={onClose}
      actions={
        <>
          <Button variant="ghost" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button type="submit" form="om-capture-form" icon="globe" loading={busy} disabled={!online || busy}>
            {t('research.capture.submit')}
          </Button>
        </>
      }
    >
      <form id="om-capture-form" className="om-stack" noValidate onSubmit={(event) => void submit(event)}>
        {!online && <Alert tone="warning" icon="cloud-off" title={t('research.capture.offline')} />}
        <Input
          label={t('research.capture.url')}
          hint={t('research.capture.hint')}
          error={invalid ? t('research.capture.invalid') : undefined}
          type="url"
          inputMode="url"
          placeholder="https://"
          required
          autoFocus
          value={address}
          onChange={(event) => setAddress(event.target.value)}
        />
        {error !== null && <Alert tone={error === 'offline' ? 'warning' : 'danger'} title={t(`research.capture.${error}`)} />}
      </form>
    </Modal>
  );
}

export interface NoteDialogProps {
  onSubmit: (title: string, notes: string) => void;
  onClose: () => void;
}

export function NoteDialog({ onSubmit, onClose }: NoteDialogProps) {
  const t = useT();
  const [title, setTitle] = useState('');
  const [notes, setNotes] = useState('');
  const [missing, setMissing] = useState(false);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const trimmed = title.trim();
    setMissing(trimmed === '');
    if (trimmed !== '') onSubmit(trimmed, notes);
  };

  return (
    <Modal
      title={t('research.note.title')}
      onClose={onClose}
      actions={
        <>
          <Button variant="ghost" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button type="submit" form="om-note-form">
            {t('research.note.submit')}
          </Button>
        </>
      }
    >
      <form id="om-note-form" className="om-stack" noValidate onSubmit={submit}>
        <Input
          label={t('research.note.titleField')}
          error={missing ? t('research.note.titleRequired') : undefined}
          required
          autoFocus
          value={title}
          onChange={(event) => setTitle(event.target.value)}
        />
        <Textarea serif rows={8} optional label={t('research.note.body')} value={notes} onChange={(event) => setNotes(event.target.value)} />
      </form>
    </Modal>
  );
}
