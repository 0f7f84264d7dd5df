// The share dialog: who is on the project and, for its owner, invitations,
// roles, the public read link, the published edition and the readers'
// comments. Nothing here is kept on the device; closing forgets it all.
import { useT } from '@ombrail/i18n/react';
import { Alert, Button, Divider, Modal } from '@ombrail/ui';
import { useCallback, useState } from 'react';
import { usePresence, useRole } from '../../lib/collab';
import { PublicComments, ReadLinkSection } from './ShareLink';
import { EmailCheck, InviteForm, MembersList, PendingInvitations } from './ShareMembers';

export interface ShareDialogProps {
  projectId: string;
  title: string;
  onClose(): void;
  onLeft(): void;
}

export function ShareDialog({ projectId, title, onClose, onLeft }: ShareDialogProps) {
  const t = useT();
  const role = useRole(projectId);
  const presence = usePresence(projectId);
  // A vault project cannot be shared: the first refusal says so for the dialog's life.
  const [vault, setVault] = useState(false);
  const [said, setSaid] = useState('');
  const onVault = useCallback(() => setVault(true), []);
  const manageMembers = role.can('members.manage');
  const manageLinks = role.can('links.manage');

  return (
    <Modal
      size="lg"
      title={t('share.title', { title })}
      onClose={onClose}
      actions={
        <Button onClick={onClose}>{t('share.done')}</Button>
      }
    >
      <div className="om-stack" style={{ gap: 20 }}>
        {vault && (
          <Alert tone="info" icon="lock" title={t('share.vault.title')}>
            {t('share.vault.text')}
          </Alert>
        )}
        {manageMembers && (
          <>
            <EmailCheck />
            <InviteForm projectId={projectId} vault={vault} onVault={onVault} say={setSaid} />
            <PendingInvitations projectId={projectId} say={setSaid} />
          </>
        )}
        <MembersList projectId={projectId} title={title} role={role} others={presence.others} say={setSaid} onLeft={onLeft} />
        {manageLinks && (
          <>
            <Divider />
            <ReadLinkSection projectId={projectId} vault={vault} onVault={onVault} say={setSaid} />
            <PublicComments projectId={projectId} say={setSaid} />
          </>
        )}
        <p className="om-sr" role="status" aria-live="polite">
          {said}
        </p>
      </div>
    </Modal>
  );
}
