import { LOCALES, type Locale } from '@ombrail/i18n';
import { useLocale, useT } from '@ombrail/i18n/react';
import { Button, Checkbox, Input, PasswordInput, Select } from '@ombrail/ui';
import { useMutation } from '@tanstack/react-query';
import { Link } from '@tanstack/react-router';
import { useState, type FormEvent } from 'react';
import { SocialButtons } from '../../components/SocialButtons';
import { FormAlert, useFormErrors, type ErrorMapping } from '../../lib/errors';
import { useSetLocale } from '../../lib/locale';
import { useApi } from '../../lib/services';
import { useCompleteLogin } from '../../lib/session';
import { usePageTitle } from '../../lib/title';
import { AuthPage, FootLine } from './frame';

const MAPPING: ErrorMapping = { fields: ['name', 'email', 'password', 'locale', 'marketing_opt_in'] };

export function RegisterPage({ redirect }: { redirect?: string }) {
  const t = useT();
  const locale = useLocale();
  const setLocale = useSetLocale();
  const api = useApi();
  const completeLogin = useCompleteLogin();
  usePageTitle(t('auth.register.docTitle'));
  const [name, setName] = useState('');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [marketing, setMarketing] = useState(false);

  const register = useMutation({
    mutationFn: () => api.register({ name, email, password, locale: locale as Locale, marketing_opt_in: marketing }),
    onSuccess: (result) => completeLogin(result, redirect),
  });
  const errors = useFormErrors(register.error, MAPPING);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    register.mutate();
  };

  return (
    <AuthPage>
      <h1>{t('auth.register.title')}</h1>
      <SocialButtons divider={t('auth.register.or')} />
      <form className="om-stack" noValidate onSubmit={submit}>
        <FormAlert message={errors.message} />
        <Input
          label={t('auth.fields.name')}
          icon="user"
          name="name"
          autoComplete="name"
          value={name}
          error={errors.fields?.['name']}
          onChange={(event) => setName(event.target.value)}
        />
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
        <PasswordInput
          label={t('auth.fields.password')}
          name="password"
          autoComplete="new-password"
          hint={t('auth.register.passwordHint')}
          value={password}
          error={errors.fields?.['password']}
          onChange={(event) => setPassword(event.target.value)}
        />
        <Select
          label={t('auth.fields.language')}
          icon="languages"
          name="locale"
          value={locale}
          options={LOCALES.map((value) => ({ value, label: t(`common.languages.${value}`) }))}
          error={errors.fields?.['locale']}
          onChange={(event) => setLocale(event.target.value)}
        />
        <Checkbox
          name="marketing_opt_in"
          label={t('auth.register.newsletter')}
          checked={marketing}
          onChange={(event) => setMarketing(event.target.checked)}
        />
        <Button type="submit" size="lg" block loading={register.isPending}>
          {t('auth.register.submit')}
        </Button>
      </form>
      <FootLine>
        {t('auth.register.hasAccount')} <Link to="/login" search={{ redirect }}>{t('auth.register.login')}</Link>
      </FootLine>
    </AuthPage>
  );
}
