import { isApiError } from '@ombrail/api-client';
import { useT } from '@ombrail/i18n/react';
import { Alert, Button, Icon, richText } from '@ombrail/ui';
import { useMutation } from '@tanstack/react-query';
import { Link, useRouterState } from '@tanstack/react-router';
import { useEffect, useState } from 'react';
import { FormAlert, useFormErrors } from '../../lib/errors';
import { useApi } from '../../lib/services';
import { usePageTitle } from '../../lib/title';
import { AuthPage, FootLine, countdownText } from './frame';

export const RESEND_DELAY_S = 60;

/** Whole seconds left until `end`, read from the wall clock so the count never drifts. */
function useCountdown(initialSeconds: number): [number, (seconds: number) => void] {
  const [end, setEnd] = useState(() => Date.now() + initialSeconds * 1000);
  const left = () => Math.max(0, Math.ceil((end - Date.now()) / 1000));
  const [, tick] = useState(0);
  const remaining = left();
  useEffect(() => {
    if (remaining <= 0) return;
    const timer = setInterval(() => tick((n) => n + 1), 1000);
    return () => clearInterval(timer);
  }, [end, remaining > 0]);
  return [remaining, (seconds) => setEnd(Date.now() + seconds * 1000)];
}

export function MagicLinkSentPage() {
  const t = useT();
  const api = useApi();
  usePageTitle(t('auth.magic.docTitle'));
  const state = useRouterState({ select: (router) => router.location.state as { email?: unknown } | undefined });
  const email = typeof state?.email === 'string' && state.email !== '' ? state.email : undefined;
  const [remaining, restart] = useCountdown(email === undefined ? 0 : RESEND_DELAY_S);
  const resend = useMutation({
    mutationFn: () => api.requestMagicLink({ email: email! }),
    onSuccess: () => restart(RESEND_DELAY_S),
    onError: (error) => {
      if (isApiError(error) && error.retryAfter !== undefined) restart(Math.ceil(error.retryAfter));
    },
  });
  const errors = useFormErrors(resend.error);

  return (
    <AuthPage>
      <span className="om-auth-ico">
        <Icon name="mail" size={24} />
      </span>
      <h1>{t('auth.magic.title')}</h1>
      <p className="om-muted">
        {email === undefined
          ? t('auth.magic.sentNoEmail')
          : richText(t, 'auth.magic.sent', { email: <strong style={{ color: 'var(--ink)' }}>{email}</strong> })}
      </p>
      <Alert tone="info">{t('auth.magic.device')}</Alert>
      <FormAlert message={errors.message} />
      {resend.isSuccess && <Alert tone="success">{t('auth.magic.resent')}</Alert>}
      {email !== undefined && (
        <Button variant="secondary" block disabled={remaining > 0} loading={resend.isPending} onClick={() => resend.mutate()}>
          {remaining > 0 ? t('auth.magic.resendIn', { time: countdownText(remaining) }) : t('auth.magic.resend')}
        </Button>
      )}
      <FootLine>
        <Link to="/login">{t('auth.magic.usePassword')}</Link>
      </FootLine>
    </AuthPage>
  );
}
