import { useT } from '@ombrail/i18n/react';
import { Alert, Button, Icon, Input } from '@ombrail/ui';
import { useMutation } from '@tanstack/react-query';
import { Link } from '@tanstack/react-router';
import { useState, type FormEvent } from 'react';
import { FormAlert, useFormErrors, type ErrorMapping } from '../../lib/errors';
import { useApi } from '../../lib/services';
import { usePageTitle } from '../../lib/title';
import { AuthPage, FootLine } from './frame';

const MAPPING: ErrorMapping = { fields: ['email'] };

export function ForgotPasswordPage() {
  const t = useT();
  const api = useApi();
  usePageTitle(t('auth.forgot.docTitle'));
  const [email, setEmail] = useState('');
  const send = useMutation({ mutationFn: (address: string) => api.forgotPassword(address).then(() => address) });
  const errors = useFormErrors(send.error, MAPPING);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    send.mutate(email.trim());
  };

  return (
    <AuthPage>
      <h1>{t('auth.forgot.title')}</h1>
      <p className="om-muted">{t('auth.forgot.lead')}</p>
      <form className="om-stack" noValidate onSubmit={submit}>
        <FormAlert message={errors.message} />
        {send.isSuccess && <Alert tone="success">{t('auth.forgot.sent', { email: send.data })}</Alert>}
        <Input
          label={t('auth.fields.email')}
          icon="mail"
          type="email"
          name="email"
          autoComplete="email"
          value={email}
          error={errors.fields?.['email']}
          onChange={(event) => setEmail(event.target.value)}
        />
        <Alert tone="warning" title={t('auth.forgot.vaultTitle')}>
          {t('auth.forgot.vault')}
        </Alert>
        <Button type="submit" size="lg" block loading={send.isPending}>
          {t('auth.forgot.submit')}
        </Button>
      </form>
      <FootLine>
        <Link to="/login">
          <Icon name="arrow-left" size={14} /> {t('auth.forgot.back')}
        </Link>
      </FootLine>
    </AuthPage>
  );
}
