// `/invite`: the preview of an invitation, and joining it with the invited
// account. The token leaves the address at once and lives in the history
// entry, so a reload still finds it but the address bar never shows it.
import { isApiError } from '@ombrail/api-client';
import { useFormat, useT } from '@ombrail/i18n/react';
import { Alert, AuthLayout, Button, Icon, Skeleton, cx } from '@ombrail/ui';
import { Link, useRouter, useRouterState } from '@tanstack/react-router';
import { useEffect, useState, type ReactNode } from 'react';
import { LEGAL } from '../../components/legal';
import { useAcceptInvitation, useInvitationPreview } from '../../lib/hooks';
import { useFormErrors } from '../../lib/errors';
import { useQuery } from '@tanstack/react-query';
import { useApi } from '../../lib/services';
import { meQueryOptions, useLogout } from '../../lib/session';
import { usePageTitle } from '../../lib/title';
import { inviteFailure } from './invite-model';

declare module '@tanstack/react-router' {
  interface HistoryState {
    /** The invitation token, kept out of the address. */
    inviteToken?: string;
  }
}

export function InviteAcceptPage({ token: searchToken }: { token?: string }) {
  const t = useT();
  const router = useRouter();
  const kept = useRouterState({ select: (state) => state.location.state.inviteToken });
  const token = searchToken || kept || undefined;
  usePageTitle(t('invite.docTitle'));

  useEffect(() => {
    if (!searchToken) return;
    void router.navigate({ to: '/invite', search: {}, replace: true, state: (previous) => ({ ...previous, inviteToken: searchToken }) });
  }, [router, searchToken]);

  return (
    <AuthLayout termsHref={LEGAL.termsHref} privacyHref={LEGAL.privacyHref}>
      <Invitation token={token} />
    </AuthLayout>
  );
}

function Invitation({ token }: { token: string | undefined }) {
  const t = useT();
  const format = useFormat();
  const router = useRouter();
  const preview = useInvitationPreview(token);
  // Outside the sign-in guard nobody has asked the server yet who is signed in.
  const user = useQuery(meQueryOptions(useApi())).data;
  const acceptance = useAcceptInvitation();
  const logout = useLogout();
  const [joining, setJoining] = useState(false);
  const acceptMessage = useFormErrors(acceptance.error).message;

  const back = token ? `/invite?token=${encodeURIComponent(token)}` : '';
  const failure = inviteFailure(token, preview.error, acceptance.error);
  if (failure) {
    return (
      <Stack>
        <span className="om-auth-ico">
          <Icon name={failure === 'expired' ? 'clock' : 'link'} size={28} />
        </span>
        <h1>{t(`invite.${failure}.title`)}</h1>
        <p className="om-muted">{t(`invite.${failure}.body`)}</p>
        <Link to="/" className="om-btn om-btn--secondary om-btn--block">
          {t('invite.home')}
        </Link>
      </Stack>
    );
  }
  const data = preview.data;
  if (preview.isLoading || !data || user === undefined) {
    return (
      <div className="om-stack" aria-busy="true">
        <span className="om-sr" role="status">
          {t('invite.loading')}
        </span>
        <Skeleton width="70%" height={28} />
        <Skeleton height={60} radius={12} />
      </div>
    );
  }

  const title = data.project_title ? t('invite.title', { inviter: data.inviter_name, title: data.project_title }) : t('invite.titleVault', { inviter: data.inviter_name });
  const mismatch = isApiError(acceptance.error) && acceptance.error.code === 'invitation_email_mismatch';

  const join = async () => {
    setJoining(true);
    try {
      const { projectId } = await acceptance.accept(token!);
      await router.navigate({ to: '/p/$projectId', params: { projectId } });
    } catch {
      // The acceptance keeps its error, which the page shows.
      setJoining(false);
    }
  };
  const switchAccount = async () => {
    try {
      await logout.mutateAsync();
      await router.navigate({ to: '/login', search: { redirect: back } });
    } catch {
      // The sign-out's own failure leaves the visitor here, still signed in.
    }
  };

  return (
    <Stack>
      <span className="om-auth-ico">
        <Icon name="user-plus" size={28} />
      </span>
      <h1>{title}</h1>
      <p>
        {t('invite.role', { role: t(`collab.roles.${data.role}`) })} {t(`invite.roleHelp.${data.role}`)}
      </p>
      <p className="om-small om-muted">
        {t('invite.sentTo', { email: data.email_hint })} {t('invite.expires', { date: format.date(Date.parse(data.expires_at)) })}
      </p>
      {mismatch && user ? (
        <>
          <Alert tone="warning">{t('invite.mismatch', { email: data.email_hint, current: user.email })}</Alert>
          <Button variant="secondary" block icon="log-out" loading={logout.isPending} disabled={logout.isPending} onClick={() => void switchAccount()}>
            {t('invite.switchAccount')}
          </Button>
        </>
      ) : user ? (
        <>
          {acceptMessage && <Alert tone="danger">{acceptMessage}</Alert>}
          <Button block iconRight="arrow-right" loading={joining} disabled={joining} onClick={() => void join()}>
            {t('invite.join')}
          </Button>
          <p className="om-small om-muted">{t('invite.signedInAs', { email: user.email })}</p>
        </>
      ) : (
        <SignedOut accountExists={data.account_exists === true} back={back} />
      )}
    </Stack>
  );
}

function SignedOut({ accountExists, back }: { accountExists: boolean; back: string }) {
  const t = useT();
  const login = (
    <Link key="login" to="/login" search={{ redirect: back }} className={cx('om-btn', 'om-btn--block', accountExists ? 'om-btn--primary' : 'om-btn--secondary')}>
      {t('invite.login')}
    </Link>
  );
  const register = (
    <Link key="register" to="/register" search={{ redirect: back }} className={cx('om-btn', 'om-btn--block', accountExists ? 'om-btn--secondary' : 'om-btn--primary')}>
      {t('invite.register')}
    </Link>
  );
  return (
    <>
      <p className="om-small om-muted">{t(accountExists ? 'invite.signInFirst' : 'invite.registerFirst')}</p>
      {accountExists ? [login, register] : [register, login]}
    </>
  );
}

function Stack({ children }: { children?: ReactNode }) {
  return <div className="om-stack">{children}</div>;
}
