import { useT } from '@ombrail/i18n/react';
import { AuthLayout, Button, Skeleton } from '@ombrail/ui';
import { Link, useRouter, type ErrorComponentProps } from '@tanstack/react-router';
import { FormAlert, useFormErrors } from '../lib/errors';
import { isNetworkError } from '@ombrail/core';
import { storageFailureKind } from '@ombrail/storage/failure';
import { usePlatform } from '../lib/platform';
import { usePageTitle } from '../lib/title';
import { LEGAL } from './legal';
import { OfflinePage } from './OfflinePage';
import { StorageFailureScreen } from './StorageFailureScreen';

const VISUALLY_HIDDEN = { position: 'absolute', width: 1, height: 1, overflow: 'hidden', clip: 'rect(0 0 0 0)', whiteSpace: 'nowrap' } as const;

export function PendingScreen({ label }: { label?: string }) {
  const t = useT();
  return (
    <div
      aria-busy="true"
      style={{ minHeight: '100vh', display: 'grid', placeItems: 'center' }}
    >
      <div role="status" style={{ width: 240, display: 'grid', gap: 8 }}>
        <Skeleton height={20} />
        <Skeleton height={20} width="60%" />
        {label ? <span>{label}</span> : <span style={VISUALLY_HIDDEN}>{t('common.loading')}</span>}
      </div>
    </div>
  );
}

export function NotFoundScreen() {
  const t = useT();
  usePageTitle(t('app.notFound.title'));
  return (
    <AuthLayout aside={false} termsHref={LEGAL.termsHref} privacyHref={LEGAL.privacyHref}>
      <h1>{t('app.notFound.title')}</h1>
      <p>{t('app.notFound.text')}</p>
      <Link to="/">{t('app.notFound.home')}</Link>
    </AuthLayout>
  );
}

export function ErrorScreen({ error, reset }: ErrorComponentProps) {
  const router = useRouter();
  const { backup } = usePlatform();
  const retry = () => {
    reset();
    void router.invalidate();
  };
  if (isNetworkError(error)) return <OfflinePage onRetry={retry} />;
  // Only the desktop keeps its store in a file the writer can get back from;
  // in a browser a store failure stays a general error.
  const storageKind = backup ? storageFailureKind(error) : null;
  if (backup && storageKind) return <StorageFailureScreen kind={storageKind} error={error} backup={backup} onRetry={retry} />;
  return <GeneralError error={error} retry={retry} />;
}

function GeneralError({ error, retry }: { error: unknown; retry: () => void }) {
  const t = useT();
  const { message } = useFormErrors(error);
  usePageTitle(t('app.error.title'));
  return (
    <AuthLayout aside={false} termsHref={LEGAL.termsHref} privacyHref={LEGAL.privacyHref}>
      <h1>{t('app.error.title')}</h1>
      <FormAlert message={message} />
      <Button variant="secondary" onClick={retry}>
        {t('app.error.retry')}
      </Button>
    </AuthLayout>
  );
}
