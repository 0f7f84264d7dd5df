import { isApiError } from '@ombrail/api-client';
import { useT } from '@ombrail/i18n/react';
import { Alert, Button, Checkbox, Icon, Input, OtpInput } from '@ombrail/ui';
import { useMutation } from '@tanstack/react-query';
import { useState, type FormEvent } from 'react';
import { FormAlert, useFormErrors, type ErrorMapping } from '../../lib/errors';
import { useApi } from '../../lib/services';
import { choiceFor, useCompleteLogin } from '../../lib/session';
import { usePageTitle } from '../../lib/title';
import { AuthPage, FootLine, LinkButton } from './frame';

const MAPPING: ErrorMapping = { fields: ['code'], aliases: { recovery_code: 'code' }, bind: { 'auth.two_factor_invalid': 'code' } };

export function TwoFactorPage({ challenge, redirect }: { challenge?: string; redirect?: string }) {
  const t = useT();
  const api = useApi();
  const completeLogin = useCompleteLogin();
  usePageTitle(t('auth.twoFactor.docTitle'));
  const [recovery, setRecovery] = useState(false);
  const [value, setValue] = useState('');
  const [trust, setTrust] = useState(false);

  const verify = useMutation({
    mutationFn: () => {
      const answer = value.trim();
      return api.twoFactorChallenge({
        challenge: challenge!,
        ...(recovery ? { recovery_code: answer } : { code: answer }),
        trust_device: trust,
      });
    },
    onSuccess: (result) => completeLogin(result, redirect, choiceFor(challenge)),
  });
  const errors = useFormErrors(verify.error, MAPPING);
  const expired = !challenge || (isApiError(verify.error) && verify.error.code === 'auth.challenge_expired');

  const switchMode = () => {
    setRecovery(!recovery);
    setValue('');
    verify.reset();
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    verify.mutate();
  };

  return (
    <AuthPage>
      <span className="om-auth-ico">
        <Icon name="shield-check" size={24} />
      </span>
      <h1>{t('auth.twoFactor.title')}</h1>
      {expired ? (
        <>
          <Alert tone="warning">{t('api.auth.challenge_expired')}</Alert>
          <LinkButton to="/login" search={{ redirect }}>
            {t('auth.twoFactor.backToLogin')}
          </LinkButton>
        </>
      ) : (
        <>
          <p className="om-muted">{t(recovery ? 'auth.twoFactor.recoveryLead' : 'auth.twoFactor.lead')}</p>
          <form className="om-stack" noValidate onSubmit={submit}>
            <FormAlert message={errors.message} />
            {recovery ? (
              <Input
                label={t('auth.twoFactor.recoveryCode')}
                icon="key-round"
                name="recovery_code"
                autoComplete="off"
                autoCapitalize="off"
                spellCheck={false}
                value={value}
                error={errors.fields?.['code']}
                onChange={(event) => setValue(event.target.value)}
              />
            ) : (
              <OtpInput value={value} onChange={setValue} error={errors.fields?.['code']} autoFocus />
            )}
            <Checkbox name="trust_device" label={t('auth.twoFactor.trust')} checked={trust} onChange={(event) => setTrust(event.target.checked)} />
            <Button type="submit" size="lg" block loading={verify.isPending}>
              {t('auth.twoFactor.submit')}
            </Button>
          </form>
          <FootLine>
            <button type="button" className="om-linkbtn" onClick={switchMode}>
              {t(recovery ? 'auth.twoFactor.useApp' : 'auth.twoFactor.useRecovery')}
            </button>
          </FootLine>
        </>
      )}
    </AuthPage>
  );
}
