// The two confirmations of the versions screen. Each keeps itself open with
// an alert when its operation fails; closing on success is the caller's.
import { useT } from '@ombrail/i18n/react';
import { Alert, Button, Input, Modal } from '@ombrail/ui';
import { useId, useRef, useState, type FormEvent } from 'react';
import { LABEL_MAX } from './versions-model';

/** Runs an operation once at a time: busy while it runs, failed when it rejects. */
function useOperation() {
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);
  const running = useRef(false);
  const run = async (operation: () => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    setFailed(false);
    try {
      await operation();
    } catch {
      setFailed(true);
    } finally {
      running.current = false;
      setBusy(false);
    }
  };
  return { busy, failed, run };
}

export interface CreateVersionDialogProps {
  /** The trimmed name, or null without one. */
  onCreate: (label: string | null) => Promise<void>;
  onClose: () => void;
}

export function CreateVersionDialog({ onCreate, onClose }: CreateVersionDialogProps) {
  const t = useT();
  const formId = useId();
  const [name, setName] = useState('');
  const { busy, failed, run } = useOperation();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const label = name.trim();
    void run(() => onCreate(label === '' ? null : label));
  };
  return (
    <Modal
      title={t('sync.versions.createTitle')}
      onClose={onClose}
      actions={
        <>
          <Button variant="ghost" onClick={onClose}>
            {t('sync.versions.cancel')}
          </Button>
          <Button type="submit" form={formId} icon="history" loading={busy} disabled={busy}>
            {t('sync.versions.createSubmit')}
          </Button>
        </>
      }
    >
      <form id={formId} className="om-stack" noValidate onSubmit={submit}>
        {failed && <Alert tone="danger">{t('sync.versions.failed')}</Alert>}
        <Input
          label={t('sync.versions.nameLabel')}
          hint={t('sync.versions.nameHint')}
          optional
          maxLength={LABEL_MAX}
          value={name}
          onChange={(event) => setName(event.target.value)}
          autoFocus
        />
      </form>
    </Modal>
  );
}

export interface RestoreVersionDialogProps {
  label: string;
  /** The version's relative time. */
  when: string;
  onRestore: () => Promise<void>;
  onClose: () => void;
}

export function RestoreVersionDialog({ label, when, onRestore, onClose }: RestoreVersionDialogProps) {
  const t = useT();
  const { busy, failed, run } = useOperation();
  return (
    <Modal
      title={t('sync.versions.restoreTitle')}
      onClose={onClose}
      actions={
        <>
          <Button variant="ghost" onClick={onClose}>
            {t('sync.versions.cancel')}
          </Button>
          <Button icon="undo-2" loading={busy} disabled={busy} onClick={() => void run(onRestore)}>
            {t('sync.versions.restoreConfirm')}
          </Button>
        </>
      }
    >
      <div className="om-stack">
        {failed && <Alert tone="danger">{t('sync.versions.failed')}</Alert>}
        <p>{t('sync.versions.restoreBody', { label, when })}</p>
      </div>
    </Modal>
  );
}
