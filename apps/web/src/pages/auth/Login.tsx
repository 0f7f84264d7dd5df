import { useHasMessage, useT } from '@ombrail/i18n/react';
import { Alert, Button, Checkbox, Input, PasswordInput } from '@ombrail/ui';
import { useMutation } from '@tanstack/react-query';
import { Link, useRouter } from '@tanstack/react-router';
import { useState, type FormEvent } from 'react';
import { SocialButtons } from '../../components/SocialButtons';
import { FormAlert, useFormErrors, type ErrorMapping } from '../../lib/errors';
import { useApi } from '../../lib/services';
import { useCompleteLogin } from '../../lib/session';
import { usePageTitle } from '../../lib/title';
import { AuthPage, FootLine, oauthErrorKey } from './frame';

const MAPPING: ErrorMapping = { fields: ['email', 'password'] };

export function LoginPage({ redirect, oauthError }: { redirect?: string; oauthError?: string }) {
  const t = useT();
  const has = useHasMessage();
  const api = useApi();
  const router = useRouter();
  const completeLogin = useCompleteLogin();
  usePageTitle(t('auth.login.docTitle'));
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [remember, setRemember] = useState(true);
  const [missingEmail, setMissingEmail] = useState(false);

  const login = useMutation({
    mutationFn: () => api.login({ email, password, remember }),
    onSuccess: (result) => completeLogin(result, redirect, remember),
  });
  const magic = useMutation({
    mutationFn: () => api.requestMagicLink({ email }),
    onSuccess: () => router.navigate({ to: '/magic-link-sent', state: { email } }),
  });
  const errors = useFormErrors(login.error ?? magic.error, MAPPING);
  const emailError = missingEmail ? t('api.fields.email.required') : errors.fields?.['email'];

  const submit = (event: FormEvent) => {
    event.preventDefault();
    setMissingEmail(false);
    magic.reset();
    login.mutate();
  };
  const askLink = () => {
    login.reset();
    if (email.trim() === '') {
      setMissingEmail(true);
      return;
    }
    setMissingEmail(false);
    magic.mutate();
  };

  return (
    <AuthPage>
      <h1>{t('auth.login.title')}</h1>
      <p className="om-muted">{t('auth.login.lead')}</p>
      {oauthError !== undefined && <Alert tone="danger">{t(oauthErrorKey(oauthError, has))}</Alert>}
      <SocialButtons divider={t('auth.login.or')} />
      <form className="om-stack" noValidate onSubmit={submit}>
        <FormAlert message={errors.message} />
        <Input
          label={t('auth.fields.email')}
          icon="mail"
          type="email"
          name="email"
          autoComplete="email"
          value={email}
          error={emailError}
          onChange={(event) => setEmail(event.target.value)}
        />
        <PasswordInput
          label={t('auth.fields.password')}
          name="password"
          value={password}
          error={errors.fields?.['password']}
          onChange={(event) => setPassword(event.target.value)}
        />
        <div className="om-between">
          <Checkbox name="remember" label={t('auth.login.remember')} checked={remember} onChange={(event) => setRemember(event.target.checked)} />
          <Link to="/forgot-password" className="om-small">
            {t('auth.login.forgot')}
          </Link>
        </div>
        <Button type="submit" size="lg" block loading={login.isPending} disabled={magic.isPending}>
          {t('auth.login.submit')}
        </Button>
        <Button variant="soft" size="lg" block icon="mail" loading={magic.isPending} disabled={login.isPending} onClick={askLink}>
          {t('auth.login.magic')}
        </Button>
      </form>
      <FootLine>
        {t('auth.login.noAccount')} <Link to="/register" search={{ redirect }}>{t('auth.login.register')}</Link>
      </FootLine>
    </AuthPage>
  );
}
