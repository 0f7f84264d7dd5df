import { useFormat, useRelativeTimes, useT } from '@ombrail/i18n/react';
import type { Version } from '@ombrail/ui';
import { useMemo } from 'react';
import type { VersionEntry } from '../../../lib/sync';

/** The version list's items: the label, else the kind's name; the author, else the device. */
export function useVersionItems(entries: readonly VersionEntry[] | undefined): Version[] | undefined {
  const t = useT();
  const format = useFormat();
  // Changes when a version's time reads differently, so the list says "5 minutes ago" five minutes on.
  const clock = useRelativeTimes(useMemo(() => entries?.map((entry) => entry.takenAt) ?? [], [entries]));
  return useMemo(
    () =>
      entries?.map((entry) => ({
        id: entry.id,
        label: entry.label ?? t(`sync.kind.${entry.kind}`),
        when: format.relative(entry.takenAt),
        who: entry.authorName || entry.deviceName || '',
        words: entry.words,
        auto: entry.kind === 'auto',
        pending: entry.pending,
      })),
    [entries, t, format, clock],
  );
}
