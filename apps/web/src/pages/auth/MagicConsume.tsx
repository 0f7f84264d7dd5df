import type { LoginResult } from '@ombrail/api-client';
import { useT } from '@ombrail/i18n/react';
import { Alert, Icon } from '@ombrail/ui';
import { useEffect, useState } from 'react';
import { useFormErrors } from '../../lib/errors';
import { useApi } from '../../lib/services';
import { useCompleteLogin } from '../../lib/session';
import { usePageTitle } from '../../lib/title';
import { AuthPage, LinkButton } from './frame';

// A link works once: the page may mount again (or run its effects twice) for
// the same token, and must then wait on the first call instead of failing a
// second one.
const consumptions = new Map<string, Promise<LoginResult>>();

export function MagicConsumePage({ token }: { token?: string }) {
  const t = useT();
  const api = useApi();
  const completeLogin = useCompleteLogin();
  usePageTitle(t('auth.login.docTitle'));
  const [failure, setFailure] = useState<unknown>(null);

  useEffect(() => {
    if (!token) return;
    setFailure(null);
    let live = true;
    let consumption = consumptions.get(token);
    if (!consumption) {
      consumption = api.consumeMagicLink({ token });
      consumptions.set(token, consumption);
    }
    consumption.then(
      (result) => live && void completeLogin(result),
      (error: unknown) => live && setFailure(error),
    );
    return () => {
      live = false;
    };
    // completeLogin is a new function each render; the call depends on the token alone.
  }, [token, api]);

  const errors = useFormErrors(failure);
  if (token && failure === null) {
    return (
      <AuthPage>
        <span className="om-auth-ico">
          <Icon name="mail" size={24} />
        </span>
        <h1 aria-live="polite">{t('auth.magic.consuming')}</h1>
      </AuthPage>
    );
  }
  return (
    <AuthPage>
      <span className="om-auth-ico">
        <Icon name="link" size={24} />
      </span>
      <h1>{t('auth.magic.invalidTitle')}</h1>
      <Alert tone="danger">{token ? errors.message : t('api.auth.magic_link_invalid')}</Alert>
      <LinkButton to="/login">{t('auth.magic.newLink')}</LinkButton>
    </AuthPage>
  );
}
