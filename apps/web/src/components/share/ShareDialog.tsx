// The share dialog: who is on the project and, for its owner, invitations,
// roles, the public read link, the published edition and the readers'
// comments. Nothing here is kept on the device; closing forgets it all.
import { useT } from '@ombrail/i18n/react';
import { Alert, Button, Divider, Modal } from '@ombrail/ui';
import { useCallback, useState } from 'react';
import { usePresence, useRole } from '../../lib/hooks';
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
  // Each announcement is a new node, so the same words said twice are heard twice.
  const [said, setSaid] = useState({ text: '', n: 0 });
  const say = useCallback((text: string) => setSaid((last) => ({ text, n: last.n + 1 })), []);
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
            <InviteForm projectId={projectId} vault={vault} onVault={onVault} say={say} />
            <PendingInvitations projectId={projectId} say={say} />
          </>
        )}
        <MembersList projectId={projectId} title={title} role={role} others={presence.others} say={say} onLeft={onLeft} />
        {manageLinks && (
          <>
            <Divider />
            <ReadLinkSection projectId={projectId} vault={vault} onVault={onVault} say={say} />
            <PublicComments projectId={projectId} say={say} />
          </>
        )}
        <p className="om-sr" role="status" aria-live="polite">
          <span key={said.n}>{said.text}</span>
        </p>
      </div>
    </Modal>
  );
}
