import type { OAuthProvider, User } from '@ombrail/api-client';
import { useT } from '@ombrail/i18n/react';
import { Alert, Avatar, Button, Card, Input, Select, SettingsRow, type IconName } from '@ombrail/ui';
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { useId, useMemo, useState, type FormEvent } from 'react';
import { FormAlert, useFormErrors, type ErrorMapping } from '../../lib/errors';
import { useServices } from '../../lib/services';
import { ME_KEY, setUser, useUser } from '../../lib/session';
import { timeZoneOffset, timeZones } from '../../lib/timezones';
import { useReloadUser } from './reload-user';
import { SettingsFrame } from './SettingsFrame';

const PROFILE_MAPPING: ErrorMapping = { fields: ['name', 'locale', 'timezone'] };
const LOCALES = ['fr', 'en'] as const;
const PROVIDERS: readonly OAuthProvider[] = ['google', 'apple'];
const PROVIDER_ICONS: Record<OAuthProvider, IconName> = { google: 'globe', apple: 'smartphone' };

export function SettingsAccountPage() {
  const t = useT();
  const user = useUser();
  const soonId = useId();
  return (
    <SettingsFrame current="account" title={t('ui.settingsLayout.sections.account')}>
      <Card tight>
        <div className="om-row">
          <Avatar name={user.name} size={64} decorative />
          <div className="om-stack" style={{ gap: 2, minWidth: 0 }}>
            <strong>{user.name}</strong>
            <span className="om-small om-muted">{user.email}</span>
          </div>
        </div>
      </Card>
      <ProfileCard key={user.id} user={user} />
      <IdentitiesCard user={user} />
      <Card title={t('settings.account.danger')}>
        <SettingsRow title={t('settings.account.delete')} description={`${t('settings.account.deleteText')} ${t('settings.account.deleteSoon')}`}>
          <Button variant="danger" size="sm" icon="trash-2" disabled aria-describedby={soonId}>
            {t('settings.account.deleteButton')}
          </Button>
          <span id={soonId} hidden>
            {t('settings.account.deleteSoon')}
          </span>
        </SettingsRow>
      </Card>
    </SettingsFrame>
  );
}

/** Name, language and time zone; its fields start from the account it was built for. */
function ProfileCard({ user }: { user: User }) {
  const t = useT();
  const { api } = useServices();
  const queryClient = useQueryClient();
  const [name, setName] = useState(user.name);
  const [locale, setLocale] = useState(user.locale);
  const [timezone, setTimezone] = useState(user.timezone);
  // Offsets of the moment the card was built: a list that shifted while open would move under the pointer.
  const zones = useMemo(
    () => timeZones(user.timezone).map((zone) => ({ value: zone, label: t('settings.account.timezoneOption', { zone, offset: timeZoneOffset(zone) }) })),
    [user.timezone, t],
  );
  const save = useMutation({
    mutationFn: () => api.updateMe({ name: name.trim(), locale, timezone }),
    onSuccess: (answer) => setUser(queryClient, answer),
  });
  const errors = useFormErrors(save.error, PROFILE_MAPPING);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    save.mutate();
  };
  return (
    <Card title={t('settings.account.info')}>
      <form className="om-stack" noValidate onSubmit={submit}>
        <FormAlert message={errors.message} />
        {save.isSuccess && <Alert tone="success">{t('settings.account.saved')}</Alert>}
        <Input label={t('settings.account.name')} name="name" autoComplete="name" value={name} error={errors.fields?.['name']} onChange={(event) => setName(event.target.value)} />
        <Input label={t('settings.account.email')} icon="mail" type="email" value={user.email} readOnly hint={t('settings.account.emailHint')} />
        <div className="om-form-grid">
          <Select
            label={t('settings.account.language')}
            name="locale"
            value={locale}
            error={errors.fields?.['locale']}
            options={LOCALES.map((value) => ({ value, label: t(`common.languages.${value}`) }))}
            onChange={(event) => {
              const chosen = event.target.value;
              if (chosen === 'fr' || chosen === 'en') setLocale(chosen);
            }}
          />
          <Select
            label={t('settings.account.timezone')}
            name="timezone"
            value={timezone}
            error={errors.fields?.['timezone']}
            options={zones}
            onChange={(event) => setTimezone(event.target.value)}
          />
        </div>
        <div>
          <Button type="submit" loading={save.isPending}>
            {t('settings.account.save')}
          </Button>
        </div>
      </form>
    </Card>
  );
}

/** The sign-in providers configured here or already linked; none: no card. */
function IdentitiesCard({ user }: { user: User }) {
  const t = useT();
  const { api, oauthProviders, navigateExternal } = useServices();
  const queryClient = useQueryClient();
  const reloadUser = useReloadUser();
  const shown = PROVIDERS.filter((provider) => oauthProviders.includes(provider) || user.identities.includes(provider));
  const unlink = useMutation({
    mutationFn: (provider: OAuthProvider) => api.unlinkIdentity(provider),
    onSuccess: (_nothing, provider) => {
      const current = queryClient.getQueryData<User | null>(ME_KEY);
      if (current) setUser(queryClient, { ...current, identities: current.identities.filter((entry) => entry !== provider) });
      reloadUser();
    },
  });
  const errors = useFormErrors(unlink.error);
  if (shown.length === 0) return null;
  return (
    <Card title={t('settings.account.connected')}>
      <div className="om-stack">
        <FormAlert message={errors.message} />
        {unlink.isSuccess && <Alert tone="success">{t('settings.account.unlinked', { provider: t(`common.providers.${unlink.variables}`) })}</Alert>}
        {shown.map((provider) => {
          const label = t(`common.providers.${provider}`);
          const linked = user.identities.includes(provider);
          return (
            <SettingsRow key={provider} icon={PROVIDER_ICONS[provider]} title={label} description={t(linked ? 'settings.account.linked' : 'settings.account.notLinked')}>
              {linked ? (
                <Button
                  variant="secondary"
                  size="sm"
                  aria-label={t('settings.account.unlinkProvider', { provider: label })}
                  loading={unlink.isPending && unlink.variables === provider}
                  onClick={() => unlink.mutate(provider)}
                >
                  {t('settings.account.unlink')}
                </Button>
              ) : (
                <Button
                  variant="secondary"
                  size="sm"
                  aria-label={t('settings.account.linkProvider', { provider: label })}
                  disabled={!oauthProviders.includes(provider)}
                  onClick={() => navigateExternal(api.oauthRedirectUrl(provider))}
                >
                  {t('settings.account.link')}
                </Button>
              )}
            </SettingsRow>
          );
        })}
      </div>
    </Card>
  );
}
