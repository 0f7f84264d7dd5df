import type { ProjectStructure } from '@ombrail/core';
import { startTransition, useCallback, useEffect, useReducer, useRef, useState } from 'react';
import { useRole, useWritingToday } from '../../../lib/hooks';
import { useWorkspace } from '../../../lib/workspace';
import type { WritingToday } from '../../../lib/local';
import type { SceneCounts } from '@ombrail/editor';
import { FLUSH_MS, WritingTally } from './writing-session';
import { useTypingMark } from './typing-mark';

export interface WritingSession {
  /** The last counts of this node; before its first report, its stored words. */
  counts: SceneCounts;
  onCounts: (counts: SceneCounts) => void;
  /** To pass to the editor: only growth after one of these counts as the author's; it also marks the page as being typed into. */
  onLocalEdit: () => void;
  /** Words written here that `today` does not include yet. */
  pending: number;
  today: WritingToday | undefined;
}

export function useWritingSession(
  projectId: string,
  nodeId: string,
  structure: ProjectStructure | null | undefined,
  now: () => number = Date.now,
): WritingSession {
  const workspace = useWorkspace();
  const today = useWritingToday();
  const [, bump] = useReducer((n: number) => n + 1, 0);
  // What typing changes on screen (counts, today's words) is drawn as a
  // transition: the screen's redraw yields to the next keys instead of
  // holding them back.
  const redraw = useCallback(() => startTransition(bump), []);
  const [shown, setShown] = useState<{ node: string; counts: SceneCounts } | null>(null);
  const [tally, setTally] = useState<WritingTally | null>(null);
  const role = useRole(projectId);
  const latest = useRef({ now, today, role });
  latest.current = { now, today, role };

  useEffect(() => {
    if (!structure) return;
    const made = new WritingTally({
      structure,
      recordWriting: (words, seconds) => workspace.recordWriting(projectId, words, seconds),
      noteWriting: (docName, seconds) => workspace.sync.noteWriting(projectId, docName, seconds),
      canWriteWords: () => latest.current.role.can('push.project'),
      now: () => latest.current.now(),
      changed: redraw,
    });
    made.shownToday = latest.current.today;
    setTally(made);
    const timer = setInterval(() => made.flush(), FLUSH_MS);
    const onHide = () => made.flush(true);
    window.addEventListener('pagehide', onHide);
    return () => {
      clearInterval(timer);
      window.removeEventListener('pagehide', onHide);
      made.close();
    };
  }, [projectId, workspace, structure]);

  useEffect(() => {
    if (tally) tally.shownToday = today;
  }, [tally, today]);

  // A change of scene writes the previous scene's count at once.
  useEffect(() => () => tally?.writeSceneWords(), [tally, nodeId]);

  // Bound to its scene: the last report of an editor closing on a change of
  // scene is that scene's count, never the next one's.
  const onCounts = useCallback(
    (counts: SceneCounts) => {
      startTransition(() => setShown({ node: nodeId, counts }));
      tally?.onCounts(nodeId, counts);
    },
    [tally, nodeId],
  );
  const markTyping = useTypingMark();
  const onLocalEdit = useCallback(() => {
    tally?.noteLocalEdit();
    markTyping();
  }, [tally, markTyping]);

  const counts =
    shown && shown.node === nodeId ? shown.counts : { scene: structure?.node(nodeId)?.words ?? 0, selection: 0 };
  return { counts, onCounts, onLocalEdit, pending: tally ? tally.pending(today) : 0, today };
}
