// The versions screen's state: the list with the current text first, the
// selection, the preview of the selected version and its comparison with
// the current text, and the two operations on versions.
import { textDocName, visibleText, wordDiff } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import type { Version } from '@ombrail/ui';
import { useEffect, useMemo, useState } from 'react';
import type * as Y from 'yjs';
import { useVersions, useText } from '../../../lib/hooks';
import { useWorkspace } from '../../../lib/workspace';
import { useVersionItems } from './useVersionItems';
import { toDiffBlocks, type DiffBlocks } from './versions-model';

/** The list item of the text as it is now. */
export const CURRENT = 'current';

export type PreviewState =
  | { status: 'none' }
  | { status: 'loading' }
  | { status: 'failed' }
  | { status: 'ready'; text: string };

export interface VersionCompareInput {
  projectId: string;
  docId: string;
  /** The node's stored words, shown beside the current text. */
  words: number;
  /** The signed-in user's name. */
  me: string;
  /** A version chosen elsewhere (the inspector), selected once. */
  initialVersionId?: string;
}

export interface VersionCompare {
  /** The current text first, then the versions, newest first; undefined while loading. */
  items: Version[] | undefined;
  /** Versions exist for this text. */
  hasVersions: boolean;
  /** `CURRENT`, a version's id, or undefined while the list loads. */
  selectedId: string | undefined;
  selected: Version | undefined;
  select(id: string): void;
  preview: PreviewState;
  /** The current text; undefined while the document opens. */
  current: string | undefined;
  /** The selected version compared with the current text, once both are there. */
  diff: DiffBlocks | undefined;
  canRestore: boolean;
  create(label: string | null): Promise<void>;
  restore(): Promise<void>;
}

/** The text of an open document as it reads with its pending changes (as a version's preview), as it changes. */
function useLiveText(doc: Y.Doc | undefined): string | undefined {
  const [text, setText] = useState<{ doc: Y.Doc; text: string } | null>(null);
  useEffect(() => {
    if (!doc) return undefined;
    const read = () => setText({ doc, text: visibleText(doc) });
    read();
    doc.on('update', read);
    return () => doc.off('update', read);
  }, [doc]);
  return text && text.doc === doc ? text.text : undefined;
}

export function useVersionCompare({ projectId, docId, words, me, initialVersionId }: VersionCompareInput): VersionCompare {
  const t = useT();
  const { sync } = useWorkspace();
  const docName = textDocName(docId);
  const { versions, reload } = useVersions(projectId, docName);
  const versionItems = useVersionItems(versions);
  const current = useLiveText(useText(projectId, docId));

  const items = useMemo(
    () =>
      versionItems && [
        { id: CURRENT, label: t('sync.versions.current'), when: t('sync.versions.now'), who: me, words, current: true },
        ...versionItems,
      ],
    [versionItems, t, me, words],
  );

  // Nothing chosen follows the newest version, so a new one is selected as it arrives.
  const [chosen, setChosen] = useState<string | undefined>(initialVersionId);
  const selectedId = chosen ?? (versions === undefined ? undefined : (versions[0]?.id ?? CURRENT));
  const selected = items?.find((item) => item.id === selectedId);

  const [preview, setPreview] = useState<{ id: string; state: PreviewState } | null>(null);
  useEffect(() => {
    if (selectedId === undefined || selectedId === CURRENT) return undefined;
    let selectedStill = true;
    setPreview({ id: selectedId, state: { status: 'loading' } });
    sync.previewVersion(selectedId).then(
      (answer) => {
        if (selectedStill) setPreview({ id: selectedId, state: { status: 'ready', text: answer.text } });
      },
      () => {
        if (selectedStill) setPreview({ id: selectedId, state: { status: 'failed' } });
      },
    );
    return () => {
      selectedStill = false;
    };
  }, [sync, selectedId]);

  const shown: PreviewState =
    selectedId === undefined || selectedId === CURRENT
      ? { status: 'none' }
      : preview && preview.id === selectedId
        ? preview.state
        : { status: 'loading' };
  const versionText = shown.status === 'ready' ? shown.text : undefined;
  const diff = useMemo(
    () => (versionText === undefined || current === undefined ? undefined : toDiffBlocks(wordDiff(versionText, current))),
    [versionText, current],
  );

  return {
    items,
    hasVersions: (versions?.length ?? 0) > 0,
    selectedId,
    selected,
    select: setChosen,
    preview: shown,
    current,
    diff,
    canRestore: shown.status === 'ready',
    async create(label) {
      await sync.createVersion(projectId, docName, label);
      reload();
      setChosen(undefined);
    },
    async restore() {
      if (selectedId === undefined || selectedId === CURRENT) return;
      await sync.restoreVersion(projectId, docName, selectedId);
    },
  };
}
