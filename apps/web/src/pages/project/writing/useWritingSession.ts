import type { ProjectStructure } from '@ombrail/core';
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { useRole } from '../../../lib/hooks';
import { useWorkspace } from '../../../lib/workspace';
import { reportBackgroundError, type WritingToday } from '../../../lib/local';
import type { SceneCounts } from '@ombrail/editor';
import { FLUSH_MS, WritingTally } from './writing-session';
import { useTypingMark } from './typing-mark';

/** What typing changes on screen. */
export interface SessionFigures {
  /** The last counts of this node; before its first report, its stored words. */
  counts: SceneCounts;
  /** Words written here that `today` does not include yet. */
  pending: number;
  /** Today's words as recorded (0 until read). */
  today: number;
  /** Today's goal as recorded; null until read or without one. */
  goal: number | null;
}

/**
 * The session's figures as they change. Kept outside the screen's state: a
 * count report redraws the pieces that read them (`useSessionFigure`), never
 * the screen around the text.
 */
export interface FiguresSource {
  get(): SessionFigures;
  subscribe(listener: () => void): () => void;
}

export interface WritingSession {
  figures: FiguresSource;
  onCounts: (counts: SceneCounts) => void;
  /** To pass to the editor: only growth after one of these counts as the author's; it also marks the page as being typed into. */
  onLocalEdit: () => void;
}

function figuresStore(initial: SessionFigures) {
  let figures = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => figures,
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    set(next: SessionFigures) {
      const same =
        next.pending === figures.pending &&
        next.counts.scene === figures.counts.scene &&
        next.counts.selection === figures.counts.selection &&
        next.today === figures.today &&
        next.goal === figures.goal;
      if (same) return;
      figures = next;
      for (const listener of [...listeners]) listener();
    },
  };
}

/** One value read from the figures: the caller redraws when it changes only. */
export function useSessionFigure<T extends string | number | boolean | null>(source: FiguresSource, read: (figures: SessionFigures) => T): T {
  return useSyncExternalStore(source.subscribe, () => read(source.get()));
}

export function useWritingSession(
  projectId: string,
  nodeId: string,
  structure: ProjectStructure | null | undefined,
  now: () => number = Date.now,
): WritingSession {
  const workspace = useWorkspace();
  // Today's figure changes at each recording (every few seconds while typing):
  // kept out of the screen's state, it reaches the bars through the figures.
  const today = useRef<WritingToday | undefined>(undefined);
  const [tally, setTally] = useState<WritingTally | null>(null);
  const role = useRole(projectId);
  // The counts last reported, with the node they belong to.
  const shown = useRef<{ node: string; counts: SceneCounts } | null>(null);
  const latest = useRef({ now, role, nodeId, structure, tally });
  latest.current = { now, role, nodeId, structure, tally };
  const read = (): SessionFigures => {
    const { nodeId: node, structure: held, tally: current } = latest.current;
    const figure = today.current;
    const last = shown.current;
    const counts = last && last.node === node ? last.counts : { scene: held?.node(node)?.words ?? 0, selection: 0 };
    return { counts, pending: current ? current.pending(figure) : 0, today: figure?.words ?? 0, goal: figure?.goal ?? null };
  };
  const [store] = useState(() => figuresStore(read()));
  const publish = useRef(() => store.set(read()));
  publish.current = () => store.set(read());

  useEffect(() => {
    if (!structure) return;
    const made = new WritingTally({
      structure,
      recordWriting: (words, seconds) => workspace.recordWriting(projectId, words, seconds),
      noteWriting: (docName, seconds) => workspace.sync.noteWriting(projectId, docName, seconds),
      canWriteWords: () => latest.current.role.can('push.project'),
      now: () => latest.current.now(),
      changed: () => publish.current(),
    });
    made.shownToday = today.current;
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

  // Read at mount and at each change of the day's writing; only the newest read is kept.
  useEffect(() => {
    let ticket = 0;
    const load = () => {
      const mine = ++ticket;
      workspace.today().then((figure) => {
        if (mine !== ticket) return;
        today.current = figure;
        if (latest.current.tally) latest.current.tally.shownToday = figure;
        publish.current();
      }, reportBackgroundError);
    };
    load();
    const stop = workspace.events.subscribe('writing', load);
    return () => {
      stop();
      ticket += 1;
      today.current = undefined;
    };
  }, [workspace]);

  // A tally made while today's figure was being read learns it here.
  useEffect(() => {
    if (tally) tally.shownToday = today.current;
  }, [tally]);

  // A new node, structure or tally: what the figures read from changed.
  useEffect(() => publish.current(), [tally, nodeId, structure]);

  // A change of scene writes the previous scene's count at once.
  useEffect(() => () => tally?.writeSceneWords(), [tally, nodeId]);

  // Bound to its scene: the last report of an editor closing on a change of
  // scene is that scene's count, never the next one's.
  const onCounts = useCallback(
    (counts: SceneCounts) => {
      shown.current = { node: nodeId, counts };
      tally?.onCounts(nodeId, counts);
      publish.current();
    },
    [tally, nodeId],
  );
  const markTyping = useTypingMark();
  const onLocalEdit = useCallback(() => {
    tally?.noteLocalEdit();
    markTyping();
  }, [tally, markTyping]);

  return { figures: store, onCounts, onLocalEdit };
}
