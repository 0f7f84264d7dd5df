import { useFormat, useT } from '@ombrail/i18n/react';
import { Alert, Button, Card, Modal, Select, SettingsRow, Skeleton } from '@ombrail/ui';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { forgetFrame } from '../../lib/last-frame';
import type { BackupConfig, BackupEntry, LocalBackup } from '../../lib/platform';
import { useReleaseWorkspace, useWorkspace } from '../../lib/workspace';
import { byteSize } from '../../project/frame/sync-model';
import { BACKUP_CONFIG_KEY, EVERY_HOURS, KEEP, backupsKey, choicesWith, listedAfterRun } from './backup-choices';

// A path has no spaces to break at: it wraps anywhere rather than pass the window's edge.
const WRAP = { overflowWrap: 'anywhere' } as const;
const NO_BREAK = { whiteSpace: 'nowrap' } as const;

const DATE_STYLE: Intl.DateTimeFormatOptions = { dateStyle: 'long', timeStyle: 'short' };

function useBackupDate(): (entry: BackupEntry) => string {
  const format = useFormat();
  return (entry) => format.date(entry.createdAt, DATE_STYLE);
}

export function BackupCard({ backup }: { backup: LocalBackup }) {
  const t = useT();
  const queryClient = useQueryClient();
  const { userId } = useWorkspace();
  const date = useBackupDate();
  const listKey = backupsKey(userId);
  const config = useQuery({ queryKey: BACKUP_CONFIG_KEY, queryFn: () => backup.getConfig() });
  const folder = config.data?.folder ?? null;
  const list = useQuery({ queryKey: listKey, queryFn: () => backup.list(), enabled: folder !== null });
  const [configFailed, setConfigFailed] = useState(false);
  const [restoring, setRestoring] = useState<BackupEntry | null>(null);

  const save = useMutation({
    mutationFn: async (next: BackupConfig) => {
      await backup.setConfig(next);
      return next;
    },
    onMutate: () => setConfigFailed(false),
    onSuccess: (saved) => {
      queryClient.setQueryData(BACKUP_CONFIG_KEY, saved);
      // Another folder holds other files.
      void queryClient.invalidateQueries({ queryKey: listKey });
    },
    onError: () => setConfigFailed(true),
  });
  const choose = useMutation({
    mutationFn: () => backup.chooseFolder(),
    onMutate: () => setConfigFailed(false),
    onSuccess: (chosen) => {
      if (chosen !== null && config.data) save.mutate({ ...config.data, folder: chosen });
    },
    onError: () => setConfigFailed(true),
  });
  const run = useMutation({
    mutationFn: () => backup.runNow(),
    onSuccess: (made) => {
      // Shown from the answer in the same frame, not a listing's round trip later.
      const keep = queryClient.getQueryData<BackupConfig>(BACKUP_CONFIG_KEY)?.keep;
      if (keep !== undefined) queryClient.setQueryData<BackupEntry[]>(listKey, (listed) => listed && listedAfterRun(listed, made, keep));
      void queryClient.invalidateQueries({ queryKey: listKey });
    },
  });

  if (config.isPending) return <Skeleton height={60} radius={12} />;
  const title = t('desktop.settings.backup.title');
  const sub = t('desktop.settings.backup.sub');
  if (config.isError) {
    return (
      <Card title={title} sub={sub}>
        <Alert tone="danger">{t('desktop.settings.backup.loadFailed')}</Alert>
      </Card>
    );
  }
  const current = config.data;
  const newest = list.data?.[0];
  const busy = save.isPending || choose.isPending;
  return (
    <Card title={title} sub={sub}>
      <div className="om-stack">
        {configFailed && <Alert tone="danger">{t('desktop.settings.backup.configFailed')}</Alert>}
        <SettingsRow title={t('desktop.settings.backup.folder')} description={folder === null ? t('desktop.settings.backup.noFolder') : <span style={WRAP}>{folder}</span>}>
          <Button variant="secondary" size="sm" icon="folder" loading={choose.isPending} disabled={busy} onClick={() => choose.mutate()}>
            {t('desktop.settings.backup.choose')}
          </Button>
        </SettingsRow>
        <div className="om-form-grid">
          <Select
            label={t('desktop.settings.backup.every')}
            value={String(current.everyHours)}
            disabled={busy}
            options={choicesWith(EVERY_HOURS, current.everyHours).map((n) => ({ value: String(n), label: t('desktop.settings.backup.everyOption', { n }) }))}
            onChange={(event) => save.mutate({ ...current, everyHours: Number(event.target.value) })}
          />
          <Select
            label={t('desktop.settings.backup.keep')}
            value={String(current.keep)}
            disabled={busy}
            options={choicesWith(KEEP, current.keep).map((n) => ({ value: String(n), label: t('desktop.settings.backup.keepOption', { n }) }))}
            onChange={(event) => save.mutate({ ...current, keep: Number(event.target.value) })}
          />
        </div>
        <SettingsRow title={t('desktop.settings.backup.last')} description={newest ? date(newest) : t('desktop.settings.backup.never')}>
          <Button variant="primary" size="sm" icon="database" loading={run.isPending} disabled={folder === null} onClick={() => run.mutate()}>
            {t('desktop.settings.backup.saveNow')}
          </Button>
        </SettingsRow>
        {run.isError && <Alert tone="danger">{t('desktop.settings.backup.failed')}</Alert>}
        <span className="om-sr" role="status">
          {run.isSuccess ? t('desktop.settings.backup.saved') : ''}
        </span>
        {folder !== null && (
          <section className="om-stack" style={{ gap: 8 }} aria-label={t('desktop.settings.backup.listTitle')}>
            <h4 className="om-small">{t('desktop.settings.backup.listTitle')}</h4>
            {list.isError ? (
              <Alert tone="danger">{t('desktop.settings.backup.loadFailed')}</Alert>
            ) : list.isPending ? (
              <Skeleton height={40} />
            ) : (
              <BackupList backup={backup} entries={list.data} onRestore={setRestoring} />
            )}
          </section>
        )}
      </div>
      {restoring && <RestoreDialog entry={restoring} backup={backup} onClose={() => setRestoring(null)} />}
    </Card>
  );
}

export function BackupList({ entries, onRestore }: { backup: LocalBackup; entries: readonly BackupEntry[]; onRestore: (entry: BackupEntry) => void }) {
  const t = useT();
  const format = useFormat();
  const date = useBackupDate();
  if (entries.length === 0) return <p className="om-small om-muted">{t('desktop.settings.backup.empty')}</p>;
  return (
    <div className="om-stack" style={{ gap: 0 }}>
      {entries.map((entry) => {
        const { n, unit } = byteSize(entry.size);
        const when = date(entry);
        return (
          <SettingsRow key={entry.path} title={when} description={
              <span style={WRAP}>
                {`${entry.name} · `}
                {/* A size is read whole: never « 160 » on one line and « Ko » on the next. */}
                <span style={NO_BREAK}>{t(`sync.bytes.${unit}`, { n: format.number(n) })}</span>
              </span>
            }>
            <Button variant="secondary" size="sm" icon="history" aria-label={t('desktop.settings.backup.restoreLabel', { date: when })} onClick={() => onRestore(entry)}>
              {t('desktop.settings.backup.restore')}
            </Button>
          </SettingsRow>
        );
      })}
    </div>
  );
}

/**
 * Replaces this device's data with a backup. The workspace is released just
 * before the native side takes over, and reopened when anything fails.
 */
export function RestoreDialog({ entry, backup, onClose }: { entry: BackupEntry; backup: LocalBackup; onClose: () => void }) {
  const t = useT();
  const release = useReleaseWorkspace();
  const date = useBackupDate();
  const restore = useMutation({
    mutationFn: async () => {
      let reopen: (() => void) | null = null;
      try {
        await backup.restore(entry.path, async () => {
          forgetFrame();
          reopen = await release();
        });
      } catch (error) {
        (reopen as (() => void) | null)?.();
        throw error;
      }
    },
  });
  const busy = restore.isPending;
  return (
    <Modal
      title={t('desktop.settings.backup.restoreTitle')}
      onClose={busy ? false : onClose}
      actions={
        <>
          <Button variant="ghost" disabled={busy} onClick={onClose}>
            {t('desktop.settings.backup.cancel')}
          </Button>
          <Button variant="danger" loading={busy} onClick={() => restore.mutate()}>
            {t('desktop.settings.backup.restoreConfirm')}
          </Button>
        </>
      }
    >
      <div className="om-stack">
        {restore.isError && <Alert tone="danger">{t('desktop.settings.backup.restoreFailed')}</Alert>}
        <p>{t('desktop.settings.backup.restoreBody', { date: date(entry) })}</p>
      </div>
    </Modal>
  );
}
