// The people side of the share dialog: the address check, the invitation
// form, the pending invitations and the members list.
import type { WireInvitableRole } from '@ombrail/api-client';
import { INVITABLE_ROLES, type PresenceEntry } from '@ombrail/core';
import { useFormat, useT } from '@ombrail/i18n/react';
import { Alert, Avatar, Badge, Button, IconButton, Input, Select, Skeleton, type PresenceColor } from '@ombrail/ui';
import { useEffect, useId, useRef, useState, type FormEvent } from 'react';
import { type Invitation, type Member, type RoleView, useRoleLabel } from '../../lib/collab';
import { useInvitations, useMembers } from '../../lib/hooks';
import { useApi } from '../../lib/services';
import { useUser } from '../../lib/session';
import { FormAlert } from '../../lib/errors';
import { ConfirmInline } from './ConfirmInline';
import { useAction } from './share-hooks';
import { isEmail, isVaultRefusal, memberStatus } from './share-model';

export type Say = (text: string) => void;

const isInvitable = (value: string): value is WireInvitableRole => (INVITABLE_ROLES as readonly string[]).includes(value);

/** An unverified account is told the server may refuse its invitations, and may ask for the link again. */
export function EmailCheck() {
  const t = useT();
  const api = useApi();
  const user = useUser();
  const resend = useAction();
  const [sent, setSent] = useState(false);
  if (user.email_verified) return null;
  const send = async () => {
    if ((await resend.run(async () => (await api.resendVerification(), true))) === true) setSent(true);
  };
  return (
    <Alert
      tone="warning"
      icon="mail"
      action={
        <div>
          <Button variant="secondary" size="sm" icon="mail" loading={resend.busy} disabled={resend.busy || sent} onClick={() => void send()}>
            {t('app.home.verifyResend')}
          </Button>
        </div>
      }
    >
      {sent ? t('app.home.verifyResent') : t('api.email_unverified')}
      {resend.error !== null && ` ${resend.error}`}
    </Alert>
  );
}

export function InviteForm({ projectId, vault, onVault, say }: { projectId: string; vault: boolean; onVault(): void; say: Say }) {
  const t = useT();
  const roleLabel = useRoleLabel();
  const heading = useId();
  const { invite } = useInvitations(projectId);
  const action = useAction();
  const [email, setEmail] = useState('');
  const [role, setRole] = useState<WireInvitableRole>('coauthor');
  const [fieldError, setFieldError] = useState<string | null>(null);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const address = email.trim();
    if (address === '') return setFieldError(t('share.invite.emptyEmail'));
    if (!isEmail(address)) return setFieldError(t('share.invite.invalidEmail'));
    const sent = await action.run(
      () => invite(address, role),
      (error) => {
        if (!isVaultRefusal(error)) return false;
        onVault();
        return true;
      },
    );
    if (sent === undefined) return;
    setEmail('');
    say(t('share.invite.sent', { email: address }));
  };

  return (
    <div className="om-stack" style={{ gap: 8 }}>
      <form className="om-stack" style={{ gap: 8 }} noValidate aria-labelledby={heading} onSubmit={(event) => void submit(event)}>
        <h3 id={heading} className="om-h4">
          {t('share.invite.title')}
        </h3>
        {/* Aligned by their tops: a hint or an error under the address leaves the other controls in place. */}
        <div className="om-invite" style={{ alignItems: 'flex-start' }}>
          <Input
            className="om-grow"
            type="email"
            icon="at-sign"
            autoComplete="off"
            label={t('share.invite.email')}
            placeholder={t('share.invite.placeholder')}
            value={email}
            disabled={vault}
            error={fieldError ?? undefined}
            hint={fieldError === null ? t('share.invite.help') : undefined}
            onChange={(event) => {
              setEmail(event.target.value);
              setFieldError(null);
            }}
          />
          <Select
            label={t('share.invite.role')}
            value={role}
            disabled={vault}
            options={INVITABLE_ROLES.map((value) => ({ value, label: roleLabel(value) }))}
            onChange={(event) => {
              if (isInvitable(event.target.value)) setRole(event.target.value);
            }}
          />
          <div className="om-field">
            <span className="om-label" aria-hidden="true">
              &nbsp;
            </span>
            <Button type="submit" icon="send" loading={action.busy} disabled={vault || action.busy}>
              {action.busy ? t('share.invite.sending') : t('share.invite.submit')}
            </Button>
          </div>
        </div>
      </form>
      <FormAlert message={action.error} />
    </div>
  );
}

export function PendingInvitations({ projectId, say }: { projectId: string; say: Say }) {
  const t = useT();
  const heading = useId();
  const invitations = useInvitations(projectId);
  const shown = (invitations.data ?? []).filter((item) => item.status === 'pending' || item.status === 'expired');
  if (shown.length === 0) return null;
  return (
    <section className="om-stack" style={{ gap: 4 }} aria-labelledby={heading}>
      <h3 id={heading} className="om-h4">
        {t('share.invitations.title')}
      </h3>
      {shown.map((invitation) => (
        <InvitationRow key={invitation.id} invitation={invitation} api={invitations} say={say} />
      ))}
    </section>
  );
}

function InvitationRow({ invitation, api, say }: { invitation: Invitation; api: ReturnType<typeof useInvitations>; say: Say }) {
  const t = useT();
  const format = useFormat();
  const roleLabel = useRoleLabel();
  const action = useAction();
  const { email } = invitation;
  const when = invitation.status === 'expired' ? t('share.invitations.expired') : t('share.invitations.expires', { when: format.relative(Date.parse(invitation.expires_at)) });
  const act = async (run: () => Promise<void>, done: string) => {
    if ((await action.run(async () => (await run(), true))) === true) say(done);
  };
  return (
    <div>
      <div className="om-collab">
        <Avatar name={email} size={36} decorative />
        <div className="om-collab-body">
          <div style={{ overflowWrap: 'anywhere' }}>{email}</div>
          <div className="om-small om-muted">
            {roleLabel(invitation.role)} · {when}
          </div>
        </div>
        <IconButton
          icon="send"
          size="sm"
          label={t('share.invitations.resend', { email })}
          disabled={action.busy}
          onClick={() => void act(() => api.resend(invitation.id), t('share.invitations.resent', { email }))}
        />
        <IconButton
          icon="x"
          size="sm"
          label={t('share.invitations.revoke', { email })}
          disabled={action.busy}
          onClick={() => void act(() => api.revoke(invitation.id), t('share.invitations.revoked', { email }))}
        />
      </div>
      <FormAlert message={action.error} />
    </div>
  );
}

export interface MembersListProps {
  projectId: string;
  title: string;
  role: RoleView;
  others: readonly PresenceEntry[];
  say: Say;
  onLeft(): void;
}

export function MembersList({ projectId, title, role, others, say, onLeft }: MembersListProps) {
  const t = useT();
  const user = useUser();
  const heading = useId();
  const members = useMembers(projectId);
  const manage = role.can('members.manage');
  const mayLeave = role.can('leave');
  const leaving = useAction();
  const [confirmLeave, setConfirmLeave] = useState(false);
  const list = members.data;
  // The list is kept a while: when the account's own role has changed since, it is read again.
  const ownRole = list?.find((member) => member.user_id === user.id)?.role;
  const { refetch } = members;
  const askedFor = useRef<string | null>(null);
  useEffect(() => {
    if (role.loading || ownRole === undefined || ownRole === role.role || askedFor.current === role.role) return;
    askedFor.current = role.role;
    void refetch();
  }, [role.loading, role.role, ownRole, refetch]);

  const leave = async () => {
    setConfirmLeave(false);
    if ((await leaving.run(async () => (await members.leave(), true))) === true) onLeft();
  };

  return (
    <section className="om-stack" style={{ gap: 4 }} aria-labelledby={heading}>
      <h3 id={heading} className="om-h4">
        {t('share.members.title')}
        {list !== undefined && ` · ${t('share.members.count', { n: list.length })}`}
      </h3>
      {list === undefined && members.error === null && (
        <>
          <Skeleton height={40} />
          <Skeleton height={40} />
          <span className="om-sr" role="status">
            {t('share.loading')}
          </span>
        </>
      )}
      {list === undefined && members.error !== null && (
        <Alert
          tone="danger"
          icon="cloud-off"
          action={
            <div>
              <Button variant="secondary" size="sm" icon="refresh-cw" onClick={() => void members.refetch()}>
                {t('share.retry')}
              </Button>
            </div>
          }
        >
          {t('share.loadFailed')}
        </Alert>
      )}
      {list?.map((member) => (
        <MemberRow key={member.user_id} member={member} self={member.user_id === user.id} manage={manage} others={others} api={members} say={say} />
      ))}
      {!manage && <p className="om-small om-muted">{t('share.members.readOnly')}</p>}
      {mayLeave && !confirmLeave && (
        <div>
          <Button variant="secondary" size="sm" icon="log-out" disabled={leaving.busy} onClick={() => setConfirmLeave(true)}>
            {t('share.members.leave')}
          </Button>
        </div>
      )}
      {confirmLeave && (
        <ConfirmInline
          question={t('share.members.leaveConfirm', { title })}
          confirmLabel={t('share.members.leave')}
          onConfirm={() => void leave()}
          onCancel={() => setConfirmLeave(false)}
        />
      )}
      <FormAlert message={leaving.error} />
    </section>
  );
}

interface MemberRowProps {
  member: Member;
  self: boolean;
  manage: boolean;
  others: readonly PresenceEntry[];
  api: ReturnType<typeof useMembers>;
  say: Say;
}

function MemberRow({ member, self, manage, others, api, say }: MemberRowProps) {
  const t = useT();
  const format = useFormat();
  const roleLabel = useRoleLabel();
  const action = useAction();
  const [confirming, setConfirming] = useState(false);
  const status = memberStatus(member, others);
  const { name } = member;
  const statusText =
    status.kind === 'typing'
      ? t('share.members.typing')
      : status.kind === 'online'
        ? t('share.members.online')
        : status.kind === 'seen'
          ? t('share.members.seen', { when: format.relative(status.at) })
          : t('share.members.never');
  const owner = member.role === 'owner';

  const changeRole = async (value: string) => {
    if (!isInvitable(value) || value === member.role) return;
    if ((await action.run(async () => (await api.changeRole(member.user_id, value), true))) === true) {
      say(t('share.members.roleChanged', { name, role: roleLabel(value) }));
    }
  };
  const remove = async () => {
    setConfirming(false);
    if ((await action.run(async () => (await api.remove(member.user_id), true))) === true) say(t('share.members.removed', { name }));
  };

  return (
    <div>
      <div className="om-collab">
        <Avatar name={name} size={36} color={member.color as PresenceColor} online={status.kind === 'typing' || status.kind === 'online'} decorative />
        <div className="om-collab-body">
          <div>
            <strong>{name}</strong>
            {self && ` ${t('share.members.you')}`}
          </div>
          <div className="om-small om-muted" style={{ overflowWrap: 'anywhere' }}>
            {member.email ? `${member.email} · ` : ''}
            {statusText}
          </div>
        </div>
        {manage && !owner ? (
          <>
            <Select
              size="sm"
              aria-label={t('share.members.roleOf', { name })}
              value={member.role}
              disabled={action.busy}
              options={INVITABLE_ROLES.map((value) => ({ value, label: roleLabel(value) }))}
              onChange={(event) => void changeRole(event.target.value)}
            />
            <IconButton icon="trash-2" size="sm" label={t('share.members.remove', { name })} disabled={action.busy} onClick={() => setConfirming(true)} />
          </>
        ) : (
          <Badge tone={owner ? 'primary' : 'neutral'}>{roleLabel(member.role)}</Badge>
        )}
      </div>
      {confirming && (
        <ConfirmInline
          question={t('share.members.removeConfirm', { name })}
          confirmLabel={t('share.members.removeAction')}
          onConfirm={() => void remove()}
          onCancel={() => setConfirming(false)}
        />
      )}
      <FormAlert message={action.error} />
    </div>
  );
}
