import { useT } from '@ombrail/i18n/react';
import { Button, Modal, PasswordInput } from '@ombrail/ui';
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { useState, type FormEvent, type ReactNode } from 'react';
import { FormAlert, useFormErrors, type ErrorMapping } from '../../lib/errors';
import { useApi } from '../../lib/services';
import { DEVICES_KEY } from './keys';
import { useReloadUser } from './reload-user';

const MAPPING: ErrorMapping = { fields: ['current_password', 'password'], bind: { 'auth.invalid_current_password': 'current_password' } };

/** Changes the password, or sets a first one on an account that signs in without. */
export function PasswordDialog({ hasPassword, onClose, onDone }: { hasPassword: boolean; onClose: () => void; onDone: () => void }) {
  const t = useT();
  const api = useApi();
  const queryClient = useQueryClient();
  const reloadUser = useReloadUser();
  const [current, setCurrent] = useState('');
  const [password, setPassword] = useState('');
  const change = useMutation({
    mutationFn: () => api.changePassword(hasPassword ? { current_password: current, password } : { password }),
    onSuccess: () => {
      // The server closed the other sessions: the account and the device list have changed.
      reloadUser();
      void queryClient.invalidateQueries({ queryKey: DEVICES_KEY });
      onDone();
    },
  });
  const errors = useFormErrors(change.error, MAPPING);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    change.mutate();
  };
  return (
    <Modal title={t(hasPassword ? 'settings.security.passwordModal.titleChange' : 'settings.security.passwordModal.titleSet')} onClose={onClose}>
      <form className="om-stack" noValidate onSubmit={submit}>
        <FormAlert message={errors.message} />
        {hasPassword && (
          <PasswordInput
            label={t('settings.security.passwordModal.current')}
            name="current_password"
            autoComplete="current-password"
            autoFocus
            value={current}
            error={errors.fields?.['current_password']}
            onChange={(event) => setCurrent(event.target.value)}
          />
        )}
        <PasswordInput
          label={t('settings.security.passwordModal.new')}
          name="password"
          autoComplete="new-password"
          autoFocus={!hasPassword}
          hint={t('settings.security.passwordModal.hint')}
          value={password}
          error={errors.fields?.['password']}
          onChange={(event) => setPassword(event.target.value)}
        />
        <DialogButtons onCancel={onClose}>
          <Button type="submit" loading={change.isPending}>
            {t('settings.security.passwordModal.submit')}
          </Button>
        </DialogButtons>
      </form>
    </Modal>
  );
}

/** Right-aligned: cancel, then the dialog's own action. */
export function DialogButtons({ onCancel, children }: { onCancel: () => void; children: ReactNode }) {
  const t = useT();
  return (
    <div className="om-row" style={{ justifyContent: 'flex-end' }}>
      <Button variant="ghost" onClick={onCancel}>
        {t('common.cancel')}
      </Button>
      {children}
    </div>
  );
}
