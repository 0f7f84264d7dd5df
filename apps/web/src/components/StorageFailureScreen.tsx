import { useFormat, useT } from '@ombrail/i18n/react';
import type { StorageFailureKind } from '@ombrail/storage/failure';
import { Alert, AuthLayout, Button, Modal, Skeleton } from '@ombrail/ui';
import { useMutation, useQuery } from '@tanstack/react-query';
import { useState, type ReactNode } from 'react';
import { forgetFrame } from '../lib/last-frame';
import type { BackupEntry, LocalBackup } from '../lib/platform';
import { usePageTitle } from '../lib/title';
import { LEGAL } from './legal';

// A path has no spaces to break at: it wraps anywhere rather than pass the window's edge.
const WRAP = { overflowWrap: 'anywhere' } as const;
const DATE_STYLE: Intl.DateTimeFormatOptions = { dateStyle: 'long', timeStyle: 'short' };
const BACKUPS_KEY = ['desktop', 'storage-failure', 'backups'] as const;

export interface StorageFailureScreenProps {
  kind: StorageFailureKind;
  /** The failure as the store met it: its text is shown as the detail. */
  error: unknown;
  backup: LocalBackup;
  onRetry: () => void;
  /**
   * Starts the page again once the file is set aside: nothing of the
   * workspace that met the damaged file (its sync, its locks) carries over.
   */
  onRestart?: () => void;
}

const reloadPage = () => window.location.reload();

/**
 * Keeps the damaged file whatever happens next: a database that is not there
 * (nothing to keep) is no reason to stop.
 */
async function setAsideIfPresent(backup: LocalBackup): Promise<void> {
  try {
    await backup.setAside();
  } catch (error) {
    if ((error as { code?: unknown }).code !== 'db_not_found') throw error;
  }
}

/**
 * Shown in place of the general error screen when the local database cannot
 * be opened or read: what is wrong, in the writer's words, and the ways out.
 * A backup is restored, or the file set aside to start again from the
 * server's copy; either way the file is renamed, never deleted. A file made by
 * a newer program is sound: the writer is told to update, and setting it
 * aside is kept out of the way.
 */
export function StorageFailureScreen({ kind, error, backup, onRetry, onRestart = reloadPage }: StorageFailureScreenProps) {
  const t = useT();
  const [restoring, setRestoring] = useState<BackupEntry | null>(null);
  const [settingAside, setSettingAside] = useState(false);
  const [kept, setKept] = useState<string | null>(null);
  usePageTitle(t(`app.storage.title.${kind}`));
  const detail = error instanceof Error ? error.message : null;

  if (kept !== null) {
    return (
      <Frame>
        <h1>{t('app.storage.keptTitle')}</h1>
        <p>{t('app.storage.keptText')}</p>
        <p className="om-small" style={WRAP} data-kept-path>
          {kept}
        </p>
        <Button variant="primary" onClick={onRestart}>
          {t('app.storage.continue')}
        </Button>
      </Frame>
    );
  }

  const asideSection = (
    <section className="om-stack" style={{ gap: 8 }} aria-label={t('app.storage.asideTitle')}>
      <h2 className="om-h3">{t('app.storage.asideTitle')}</h2>
      <p className="om-small om-muted">{t('app.storage.asideText')}</p>
      <div>
        <Button variant="secondary" onClick={() => setSettingAside(true)}>
          {t('app.storage.aside')}
        </Button>
      </div>
    </section>
  );

  return (
    <Frame>
      <h1>{t(`app.storage.title.${kind}`)}</h1>
      <p>{t(`app.storage.text.${kind}`)}</p>
      {detail && (
        <p className="om-small om-muted" style={WRAP}>
          {t('app.storage.detail', { message: detail })}
        </p>
      )}
      <div>
        <Button variant={kind === 'newer' ? 'primary' : 'ghost'} onClick={onRetry}>
          {t('app.error.retry')}
        </Button>
      </div>
      <BackupChoice backup={backup} onRestore={setRestoring} />
      {kind === 'newer' ? (
        <details>
          <summary className="om-small">{t('app.storage.more')}</summary>
          {asideSection}
        </details>
      ) : (
        asideSection
      )}
      {restoring && <RestoreDialog entry={restoring} backup={backup} onClose={() => setRestoring(null)} />}
      {settingAside && (
        <SetAsideDialog
          backup={backup}
          onClose={() => setSettingAside(false)}
          onKept={(path) => {
            setSettingAside(false);
            setKept(path);
          }}
        />
      )}
    </Frame>
  );
}

function Frame({ children }: { children: ReactNode }) {
  return (
    <AuthLayout aside={false} termsHref={LEGAL.termsHref} privacyHref={LEGAL.privacyHref}>
      <div className="om-stack" style={{ gap: 16 }}>
        {children}
      </div>
    </AuthLayout>
  );
}

function useBackupDate(): (entry: BackupEntry) => string {
  const format = useFormat();
  return (entry) => format.date(entry.createdAt, DATE_STYLE);
}

function BackupChoice({ backup, onRestore }: { backup: LocalBackup; onRestore: (entry: BackupEntry) => void }) {
  const t = useT();
  const date = useBackupDate();
  const list = useQuery({ queryKey: BACKUPS_KEY, queryFn: () => backup.list(), retry: false });
  return (
    <section className="om-stack" style={{ gap: 8 }} aria-label={t('app.storage.restoreTitle')}>
      <h2 className="om-h3">{t('app.storage.restoreTitle')}</h2>
      {list.isPending ? (
        <Skeleton height={40} />
      ) : list.isError ? (
        <p className="om-small om-muted">{t('app.storage.backupsFailed')}</p>
      ) : list.data.length === 0 ? (
        <p className="om-small om-muted">{t('app.storage.noBackup')}</p>
      ) : (
        <>
          <p className="om-small om-muted">{t('app.storage.restoreText')}</p>
          {/* Up to a hundred backups kept: the list scrolls, the page never does. */}
          <ul className="om-stack" style={{ gap: 4, maxHeight: '30vh', overflowY: 'auto', listStyle: 'none', margin: 0, padding: 0 }}>
            {list.data.map((entry) => {
              const when = date(entry);
              return (
                <li key={entry.path} style={{ display: 'flex', alignItems: 'center', gap: 12, justifyContent: 'space-between' }}>
                  <span style={{ minWidth: 0 }}>
                    <span>{when}</span>
                    <span className="om-small om-muted" style={{ ...WRAP, display: 'block' }}>
                      {entry.name}
                    </span>
                  </span>
                  <Button variant="secondary" size="sm" icon="history" aria-label={t('app.storage.restoreLabel', { date: when })} onClick={() => onRestore(entry)}>
                    {t('app.storage.restore')}
                  </Button>
                </li>
              );
            })}
          </ul>
        </>
      )}
    </section>
  );
}

/** The damaged file is set aside first, then the backup staged; the program then starts again on it. */
function RestoreDialog({ entry, backup, onClose }: { entry: BackupEntry; backup: LocalBackup; onClose: () => void }) {
  const t = useT();
  const date = useBackupDate();
  const restore = useMutation({
    mutationFn: () =>
      backup.restore(entry.path, () => {
        forgetFrame();
        return setAsideIfPresent(backup);
      }),
  });
  const busy = restore.isPending;
  return (
    <Modal
      title={t('app.storage.restoreConfirmTitle')}
      onClose={busy ? false : onClose}
      actions={
        <>
          <Button variant="ghost" disabled={busy} onClick={onClose}>
            {t('app.storage.cancel')}
          </Button>
          <Button variant="danger" loading={busy} onClick={() => restore.mutate()}>
            {t('app.storage.restoreConfirm')}
          </Button>
        </>
      }
    >
      <div className="om-stack">
        {restore.isError && <Alert tone="danger">{t('app.storage.restoreFailed', { message: restore.error.message })}</Alert>}
        <p>{t('app.storage.restoreConfirmText', { date: date(entry) })}</p>
      </div>
    </Modal>
  );
}

function SetAsideDialog({ backup, onClose, onKept }: { backup: LocalBackup; onClose: () => void; onKept: (path: string) => void }) {
  const t = useT();
  const setAside = useMutation({ mutationFn: () => backup.setAside(), onSuccess: (kept) => onKept(kept.path) });
  const busy = setAside.isPending;
  return (
    <Modal
      title={t('app.storage.asideConfirmTitle')}
      onClose={busy ? false : onClose}
      actions={
        <>
          <Button variant="ghost" disabled={busy} onClick={onClose}>
            {t('app.storage.cancel')}
          </Button>
          <Button variant="primary" loading={busy} onClick={() => setAside.mutate()}>
            {t('app.storage.asideConfirm')}
          </Button>
        </>
      }
    >
      <div className="om-stack">
        {setAside.isError && <Alert tone="danger">{t('app.storage.asideFailed', { message: setAside.error.message })}</Alert>}
        <p>{t('app.storage.asideConfirmText')}</p>
      </div>
    </Modal>
  );
}
