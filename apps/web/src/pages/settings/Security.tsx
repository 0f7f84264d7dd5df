import type { Device } from '@ombrail/api-client';
import { useFormat, useT } from '@ombrail/i18n/react';
import { Alert, Badge, Button, Card, SettingsRow } from '@ombrail/ui';
import { useState } from 'react';
import { FormAlert } from '../../lib/errors';
import { useUser } from '../../lib/session';
import { DeviceList, PLATFORM_ICONS, useDevices } from './devices';
import { PasswordDialog } from './PasswordDialog';
import { SettingsFrame } from './SettingsFrame';
import { TwoFactorProofDialog, TwoFactorSetupDialog } from './TwoFactorDialogs';

type Dialog = 'password' | 'enable' | 'disable' | 'regenerate' | null;
type Notice = 'password' | 'disabled' | null;

const NOTICE_TEXTS: Record<Exclude<Notice, null>, string> = {
  password: 'settings.security.passwordModal.done',
  disabled: 'settings.security.twoFactorDisabled',
};

export function SettingsSecurityPage() {
  const t = useT();
  const user = useUser();
  const [dialog, setDialog] = useState<Dialog>(null);
  const [notice, setNotice] = useState<Notice>(null);
  const open = (next: Exclude<Dialog, null>) => {
    setNotice(null);
    setDialog(next);
  };
  const close = () => setDialog(null);
  const finish = (shown: Exclude<Notice, null>) => {
    setDialog(null);
    setNotice(shown);
  };

  return (
    <SettingsFrame current="security" title={t('ui.settingsLayout.sections.security')}>
      {notice !== null && <Alert tone="success">{t(NOTICE_TEXTS[notice])}</Alert>}
      <Card title={t('settings.security.signIn')}>
        <SettingsRow
          icon="key-round"
          title={t('settings.security.password')}
          description={t(user.has_password ? 'settings.security.passwordSet' : 'settings.security.passwordNone')}
        >
          <Button variant="secondary" size="sm" onClick={() => open('password')}>
            {t(user.has_password ? 'settings.security.edit' : 'settings.security.define')}
          </Button>
        </SettingsRow>
        <SettingsRow
          icon="shield-check"
          title={t('settings.security.twoFactor')}
          description={t(user.two_factor_enabled ? 'settings.security.twoFactorOn' : 'settings.security.twoFactorOff')}
        >
          {user.two_factor_enabled ? (
            <div className="om-row">
              <Badge tone="success" icon="circle-check">
                {t('settings.security.enabled')}
              </Badge>
              <Button variant="ghost" size="sm" onClick={() => open('regenerate')}>
                {t('settings.security.regenerate')}
              </Button>
              <Button variant="secondary" size="sm" onClick={() => open('disable')}>
                {t('settings.security.disable')}
              </Button>
            </div>
          ) : (
            <Button variant="secondary" size="sm" onClick={() => open('enable')}>
              {t('settings.security.enable')}
            </Button>
          )}
        </SettingsRow>
      </Card>
      <SessionsCard />
      {dialog === 'password' && <PasswordDialog hasPassword={user.has_password} onClose={close} onDone={() => finish('password')} />}
      {dialog === 'enable' && <TwoFactorSetupDialog hasPassword={user.has_password} onClose={close} />}
      {(dialog === 'disable' || dialog === 'regenerate') && (
        <TwoFactorProofDialog mode={dialog} hasPassword={user.has_password} onClose={close} onDisabled={() => finish('disabled')} />
      )}
    </SettingsFrame>
  );
}

/** The account's signed-in devices, each but this one with its sign-out. */
function SessionsCard() {
  const t = useT();
  const format = useFormat();
  const { devices, revoke, revokeErrors } = useDevices();

  const row = (device: Device) => (
      <SettingsRow
        key={device.id}
        icon={PLATFORM_ICONS[device.platform] ?? 'monitor'}
        title={device.name}
        description={device.current ? t('settings.security.thisSession') : format.relative(Date.parse(device.last_seen_at ?? device.created_at))}
      >
        {device.current ? (
          <Badge tone="primary">{t('settings.security.current')}</Badge>
        ) : (
          <Button
            variant="ghost"
            size="sm"
            aria-label={t('settings.security.signOutDevice', { name: device.name })}
            loading={revoke.isPending && revoke.variables === device.id}
            onClick={() => revoke.mutate(device.id)}
          >
            {t('settings.security.signOut')}
          </Button>
        )}
      </SettingsRow>
    );
  return (
    <Card title={t('settings.security.sessions')}>
      <FormAlert message={revokeErrors.message} />
      <DeviceList devices={devices} errorTitle={t('settings.security.sessionsError')} retryLabel={t('settings.security.retry')} row={row} />
    </Card>
  );
}
