import { useT } from '@ombrail/i18n/react';
import { Alert, Button } from '@ombrail/ui';
import { useMutation } from '@tanstack/react-query';
import { useRouter } from '@tanstack/react-router';
import { useState } from 'react';
import { FormAlert, useFormErrors } from '../../lib/errors';
import { useApi } from '../../lib/services';
import { useCurrentUser } from '../../lib/session';

/** The result of a verification link, and the reminder while the address is unverified. */
export function EmailNotices({ emailVerified }: { emailVerified?: '1' | '0' }) {
  const t = useT();
  const api = useApi();
  const router = useRouter();
  const user = useCurrentUser();
  const [result, setResult] = useState(emailVerified);
  const resend = useMutation({ mutationFn: () => api.resendVerification() });
  const errors = useFormErrors(resend.error);

  const dismiss = () => {
    setResult(undefined);
    void router.navigate({ to: '/', search: {}, replace: true });
  };

  return (
    <>
      {result === '1' && (
        <Alert tone="success" onClose={dismiss}>
          {t('app.home.verified')}
        </Alert>
      )}
      {result === '0' && (
        <Alert tone="danger" onClose={dismiss}>
          {t('app.home.verifyFailed')}
        </Alert>
      )}
      {user && !user.email_verified && (
        <Alert
          tone="warning"
          title={t('app.home.verifyTitle')}
          action={
            <Button size="sm" variant="secondary" icon="mail" loading={resend.isPending} disabled={resend.isSuccess} onClick={() => resend.mutate()}>
              {t('app.home.verifyResend')}
            </Button>
          }
        >
          {resend.isSuccess ? t('app.home.verifyResent') : t('app.home.verifyText', { email: user.email })}
        </Alert>
      )}
      <FormAlert {...(errors.message !== undefined ? { message: errors.message } : {})} />
    </>
  );
}
