import { isApiError } from '@ombrail/api-client';
import { useT } from '@ombrail/i18n/react';
import { Alert, Button, PasswordInput } from '@ombrail/ui';
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { useState, type FormEvent } from 'react';
import { FormAlert, useFormErrors, type ErrorMapping } from '../../lib/errors';
import { useApi } from '../../lib/services';
import { setUser } from '../../lib/session';
import { usePageTitle } from '../../lib/title';
import { AuthPage, LinkButton } from './frame';

const MAPPING: ErrorMapping = { fields: ['password'] };

export function ResetPasswordPage({ token, email }: { token?: string; email?: string }) {
  const t = useT();
  const api = useApi();
  const queryClient = useQueryClient();
  usePageTitle(t('auth.reset.docTitle'));
  const [password, setPassword] = useState('');
  const reset = useMutation({
    mutationFn: () => api.resetPassword({ token: token!, email: email!, password }),
    // Every session of the account is closed, this one too.
    onSuccess: () => setUser(queryClient, null),
  });
  const errors = useFormErrors(reset.error, MAPPING);
  const newLink = <LinkButton to="/forgot-password">{t('auth.reset.newLink')}</LinkButton>;
  const submit = (event: FormEvent) => {
    event.preventDefault();
    reset.mutate();
  };

  let body;
  if (!token || !email) {
    body = (
      <>
        <Alert tone="danger">{t('auth.reset.incomplete')}</Alert>
        {newLink}
      </>
    );
  } else if (reset.isSuccess) {
    body = (
      <>
        <Alert tone="success">{t('auth.reset.done')}</Alert>
        <LinkButton to="/login" variant="primary" large>
          {t('auth.reset.login')}
        </LinkButton>
      </>
    );
  } else {
    body = (
      <>
        <p className="om-muted">{t('auth.reset.lead', { email })}</p>
        <form className="om-stack" noValidate onSubmit={submit}>
          <FormAlert message={errors.message} />
          {isApiError(reset.error) && reset.error.code === 'auth.invalid_reset_token' && newLink}
          <PasswordInput
            label={t('auth.reset.password')}
            name="password"
            autoComplete="new-password"
            hint={t('auth.register.passwordHint')}
            value={password}
            error={errors.fields?.['password']}
            onChange={(event) => setPassword(event.target.value)}
          />
          <Button type="submit" size="lg" block loading={reset.isPending}>
            {t('auth.reset.submit')}
          </Button>
        </form>
      </>
    );
  }
  return (
    <AuthPage>
      <h1>{t('auth.reset.title')}</h1>
      {body}
    </AuthPage>
  );
}
