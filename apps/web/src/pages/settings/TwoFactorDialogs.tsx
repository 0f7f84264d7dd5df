import type { TwoFactorProof, TwoFactorSetup } from '@ombrail/api-client';
import { useT } from '@ombrail/i18n/react';
import { Alert, Button, Modal, OtpInput, PasswordInput, RecoveryPhrase } from '@ombrail/ui';
import { useMutation } from '@tanstack/react-query';
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { FormAlert, useFormErrors, type ErrorMapping } from '../../lib/errors';
import { useServices } from '../../lib/services';
import { QR_SIZE } from './keys';
import { useReloadUser } from './reload-user';
import { DialogButtons } from './PasswordDialog';

const PROOF_MAPPING: ErrorMapping = {
  fields: ['password', 'code'],
  bind: { 'auth.invalid_current_password': 'password', 'auth.two_factor_invalid': 'code' },
};
const CONFIRM_MAPPING: ErrorMapping = { fields: ['code'], bind: { 'auth.two_factor_invalid': 'code' } };

/** The server's SVG as an image address: drawn as a picture, never run as the page's markup. */
export const qrImageSource = (svg: string) => `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;

/** Turns the second factor on: proof, the code to scan, then the recovery codes once. */
export function TwoFactorSetupDialog({ hasPassword, onClose }: { hasPassword: boolean; onClose: () => void }) {
  const t = useT();
  const { api } = useServices();
  const reloadUser = useReloadUser();
  const [password, setPassword] = useState('');
  const [code, setCode] = useState('');
  const enable = useMutation({ mutationFn: () => api.enableTwoFactor(hasPassword ? password : undefined) });
  const confirm = useMutation({
    mutationFn: () => api.confirmTwoFactor(code.trim()),
    onSuccess: () => reloadUser(),
  });
  const proofErrors = useFormErrors(enable.error, PROOF_MAPPING);
  const confirmErrors = useFormErrors(confirm.error, CONFIRM_MAPPING);

  // Without a password there is nothing to prove: ask at once, and only once
  // even when the effect runs twice.
  const asked = useRef(false);
  const askSetup = enable.mutate;
  useEffect(() => {
    if (hasPassword || asked.current) return;
    asked.current = true;
    askSetup();
  }, [hasPassword, askSetup]);

  if (confirm.data) {
    return (
      <Modal title={t('settings.security.setup.codesTitle')}>
        <RecoveryCodesView codes={confirm.data.recovery_codes} onDone={onClose} />
      </Modal>
    );
  }
  const setup: TwoFactorSetup | undefined = enable.data;
  const submitProof = (event: FormEvent) => {
    event.preventDefault();
    enable.mutate();
  };
  const submitCode = (event: FormEvent) => {
    event.preventDefault();
    confirm.mutate();
  };
  return (
    <Modal title={t('settings.security.setup.title')} onClose={onClose}>
      {setup === undefined ? (
        <form className="om-stack" noValidate onSubmit={submitProof}>
          {hasPassword && <p className="om-muted">{t('settings.security.setup.passwordLead')}</p>}
          <FormAlert message={proofErrors.message} />
          {hasPassword && (
            <PasswordInput
              label={t('settings.security.proof.password')}
              name="password"
              autoComplete="current-password"
              autoFocus
              value={password}
              error={proofErrors.fields?.['password']}
              onChange={(event) => setPassword(event.target.value)}
            />
          )}
          <div className="om-row" style={{ justifyContent: 'flex-end' }}>
            <Button type="submit" loading={enable.isPending}>
              {t('settings.security.setup.continue')}
            </Button>
          </div>
        </form>
      ) : (
        <form className="om-stack" noValidate onSubmit={submitCode}>
          <p className="om-muted">{t('settings.security.setup.scan')}</p>
          <img
            src={qrImageSource(setup.qr_svg)}
            width={QR_SIZE}
            height={QR_SIZE}
            alt={t('settings.security.setup.qr')}
            style={{ display: 'block', margin: '0 auto' }}
          />
          <p className="om-small om-muted">
            {t('settings.security.setup.manual')} <code className="om-code">{setup.secret}</code>
          </p>
          <FormAlert message={confirmErrors.message} />
          <OtpInput value={code} onChange={setCode} error={confirmErrors.fields?.['code']} autoFocus />
          <div className="om-row" style={{ justifyContent: 'flex-end' }}>
            <Button type="submit" loading={confirm.isPending}>
              {t('settings.security.setup.confirm')}
            </Button>
          </div>
        </form>
      )}
    </Modal>
  );
}

type ProofMode = 'disable' | 'regenerate';
const PROOF_TEXTS: Record<ProofMode, string> = { disable: 'settings.security.disableModal', regenerate: 'settings.security.regenerateModal' };

/** Turns the second factor off, or replaces the recovery codes, once the account is proven. */
export function TwoFactorProofDialog({ mode, hasPassword, onClose, onDisabled }: { mode: ProofMode; hasPassword: boolean; onClose: () => void; onDisabled: () => void }) {
  const t = useT();
  const { api } = useServices();
  const reloadUser = useReloadUser();
  const [value, setValue] = useState('');
  const texts = PROOF_TEXTS[mode];
  const run = useMutation({
    mutationFn: async () => {
      const proof: TwoFactorProof = hasPassword ? { password: value } : { code: value.trim() };
      if (mode === 'regenerate') return (await api.regenerateRecoveryCodes(proof)).recovery_codes;
      await api.disableTwoFactor(proof);
      return null;
    },
    onSuccess: (codes) => {
      if (codes !== null) return;
      reloadUser();
      onDisabled();
    },
  });
  const errors = useFormErrors(run.error, PROOF_MAPPING);
  if (run.data) {
    return (
      <Modal title={t('settings.security.setup.codesTitle')}>
        <RecoveryCodesView codes={run.data} onDone={onClose} />
      </Modal>
    );
  }
  const submit = (event: FormEvent) => {
    event.preventDefault();
    run.mutate();
  };
  return (
    <Modal title={t(`${texts}.title`)} onClose={onClose}>
      <form className="om-stack" noValidate onSubmit={submit}>
        <p className="om-muted">{t(`${texts}.lead`)}</p>
        <FormAlert message={errors.message} />
        {hasPassword ? (
          <PasswordInput
            label={t('settings.security.proof.password')}
            name="password"
            autoComplete="current-password"
            autoFocus
            value={value}
            error={errors.fields?.['password']}
            onChange={(event) => setValue(event.target.value)}
          />
        ) : (
          <OtpInput label={t('settings.security.proof.code')} value={value} onChange={setValue} error={errors.fields?.['code']} autoFocus />
        )}
        <DialogButtons onCancel={onClose}>
          <Button type="submit" variant={mode === 'disable' ? 'danger' : 'primary'} loading={run.isPending}>
            {t(`${texts}.submit`)}
          </Button>
        </DialogButtons>
      </form>
    </Modal>
  );
}

/** The codes, shown once: copied or printed, never kept by the program. */
function RecoveryCodesView({ codes, onDone }: { codes: readonly string[]; onDone: () => void }) {
  const t = useT();
  const { copyText, print } = useServices();
  const [copied, setCopied] = useState(false);
  const copy = () => {
    // A refused clipboard says nothing: the codes stay on screen and can be printed.
    copyText(codes.join('\n')).then(
      () => setCopied(true),
      () => undefined,
    );
  };
  return (
    <div className="om-stack">
      <p className="om-muted">{t('settings.security.setup.codesLead')}</p>
      <section aria-label={t('settings.security.setup.codesLabel')} className="om-code">
        <RecoveryPhrase words={codes} />
      </section>
      {copied && <Alert tone="success">{t('settings.security.setup.copied')}</Alert>}
      <div className="om-row">
        <Button variant="secondary" size="sm" icon="printer" onClick={print}>
          {t('settings.security.setup.print')}
        </Button>
        <Button variant="secondary" size="sm" icon="copy" onClick={copy}>
          {t('settings.security.setup.copy')}
        </Button>
      </div>
      <Button onClick={onDone}>{t('settings.security.setup.done')}</Button>
    </div>
  );
}
