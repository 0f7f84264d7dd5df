// Signing out: one last attempt to send what is left, then the count of what
// did not leave, and the choice to erase this device's copy.
import { useT } from '@ombrail/i18n/react';
import { Alert, Button, Checkbox, Modal } from '@ombrail/ui';
import { useEffect, useState } from 'react';
import type { LogoutOptions } from '../lib/session';
import { reportBackgroundError } from '../lib/local';
import { useWorkspace, type Workspace } from '../lib/workspace';

export const LOGOUT_SYNC_TIMEOUT_MS = 5000;

export interface LogoutDialogProps {
  open: boolean;
  onClose: () => void;
  logout: { mutate: (options?: LogoutOptions) => void; isPending: boolean };
}

/**
 * Everything still on this device only: the outbox (held documents' changes
 * included, which the sync state leaves out) and the queued actions.
 */
async function unsentCount(workspace: Workspace): Promise<number> {
  const [outbox, actions] = await Promise.all([workspace.storage.outboxSize(), workspace.storage.listActions()]);
  return outbox + actions.length;
}

export function LogoutDialog(props: LogoutDialogProps) {
  if (!props.open) return null;
  // A new body per opening: the check starts over and the box is cleared.
  return <LogoutBody {...props} />;
}

function LogoutBody({ onClose, logout }: LogoutDialogProps) {
  const t = useT();
  const workspace = useWorkspace();
  const [pending, setPending] = useState<number | null>(null);
  const [wipe, setWipe] = useState(false);

  useEffect(() => {
    let open = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const attempt = (async () => {
      await workspace.flush();
      await workspace.sync.syncNow();
    })().catch(reportBackgroundError);
    const limit = new Promise<void>((resolve) => {
      timer = setTimeout(resolve, LOGOUT_SYNC_TIMEOUT_MS);
    });
    Promise.race([attempt, limit])
      .then(() => unsentCount(workspace))
      .then(
        (count) => {
          if (open) setPending(count);
        },
        (error: unknown) => {
          reportBackgroundError(error);
          if (open) setPending(workspace.sync.state().pending);
        },
      );
    return () => {
      open = false;
      clearTimeout(timer);
    };
  }, [workspace]);

  const checking = pending === null;
  const unsent = pending !== null && pending > 0;
  const confirm = () => {
    onClose();
    logout.mutate({ workspace, wipe });
  };

  return (
    <Modal
      title={t('session.logout.title')}
      onClose={onClose}
      actions={
        <>
          <Button variant="secondary" onClick={onClose}>
            {t('session.logout.cancel')}
          </Button>
          <Button variant={unsent || wipe ? 'danger' : 'primary'} loading={checking} disabled={checking || logout.isPending} onClick={confirm}>
            {unsent ? t('session.logout.confirmAnyway') : t('session.logout.confirm')}
          </Button>
        </>
      }
    >
      <p role="status">{checking ? t('session.logout.checking') : unsent ? t('session.logout.pending') : t('session.logout.synced')}</p>
      <Checkbox label={t('session.logout.wipe')} description={t('session.logout.wipeHint')} checked={wipe} onChange={(event) => setWipe(event.target.checked)} />
      {wipe && unsent && <Alert tone="danger">{t('session.logout.pendingWipe')}</Alert>}
    </Modal>
  );
}
