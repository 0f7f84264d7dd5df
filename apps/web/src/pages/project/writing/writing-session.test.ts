import { ProjectStructure, textDocName } from '@ombrail/core';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import type { WritingToday } from '../../../lib/local/writing';
import { WORDS_DELAY_MS, WritingTally } from './writing-session';

beforeEach(() => vi.useFakeTimers({ now: 1_000_000 }));
afterEach(() => vi.useRealTimers());

function session(storedWords = 0, record = vi.fn(async (_words: number, _seconds: number) => undefined), canWriteWords?: () => boolean) {
  const structure = ProjectStructure.create(new Y.Doc(), { title: 'Roman', type: 'novel', language: 'fr' }, 1);
  const scene = structure.scenesInOrder()[0]!;
  if (storedWords) structure.setWords(scene.id, storedWords);
  const noteWriting = vi.fn();
  const tally = new WritingTally({ structure, recordWriting: record, noteWriting, now: () => Date.now(), changed: vi.fn(), canWriteWords });
  /** Counts as the editor reports them; `own` says the author typed since the last count. */
  const type = (count: number, node = scene.id, own = true) => {
    if (own) tally.noteLocalEdit();
    tally.onCounts(node, { scene: count, selection: 0 });
  };
  const recorded = () => record.mock.calls.reduce((sum, [words]) => sum + words, 0);
  return { structure, scene, tally, type, record, recorded, noteWriting };
}

describe('counting words', () => {
  it('opening a scene of 1,200 words records nothing; typing to 1,250 records 50', () => {
    const s = session(1200);
    s.type(1200, s.scene.id, false);
    s.tally.flush();
    expect(s.record).not.toHaveBeenCalled();
    s.type(1250);
    s.tally.flush();
    expect(s.recorded()).toBe(50);
  });

  it('deleting then retyping counts once, even through another scene', () => {
    const s = session();
    const other = s.structure.addNode({ type: 'scene', title: 'B', position: { parentId: s.structure.roots().manuscript } });
    s.type(0, s.scene.id, false);
    s.type(50);
    s.type(20);
    s.type(0, other, false);
    s.type(5, s.scene.id, false);
    s.type(50);
    s.tally.flush();
    expect(s.recorded()).toBe(50);
    s.type(60);
    s.tally.flush();
    expect(s.recorded()).toBe(60);
  });

  it('counts the words typed before the first count of a new scene', () => {
    const s = session();
    s.type(12);
    s.tally.flush();
    expect(s.recorded()).toBe(12);
  });

  it('raises the mark silently for growth the author did not type', () => {
    const s = session(100);
    s.type(100, s.scene.id, false);
    s.type(300, s.scene.id, false); // a collaborator, another device, a restored version
    s.tally.flush();
    expect(s.record).not.toHaveBeenCalled();
    s.type(305);
    s.tally.flush();
    expect(s.recorded()).toBe(5);
  });
});

describe('writing time', () => {
  it('adds the gaps of at most a minute, to the day and to the text document', () => {
    const s = session();
    s.type(0, s.scene.id, false);
    s.type(1);
    vi.advanceTimersByTime(59_000);
    s.type(2);
    vi.advanceTimersByTime(61_000);
    s.type(3);
    vi.advanceTimersByTime(2_000);
    s.type(4);
    s.tally.flush();
    expect(s.record).toHaveBeenCalledWith(4, 61);
    expect(s.noteWriting).toHaveBeenCalledWith(textDocName(s.scene.docId!), 61);
  });

  it('keeps the fraction of a second for the next recording', () => {
    const s = session();
    s.type(1);
    vi.advanceTimersByTime(1_600);
    s.type(2);
    s.tally.flush();
    vi.advanceTimersByTime(1_600);
    s.type(3);
    s.tally.flush();
    expect(s.record.mock.calls.map(([, seconds]) => seconds)).toEqual([1, 2]);
  });
});

describe('recording', () => {
  it('keeps the words on screen until a today figure that includes them is read', async () => {
    let settle!: () => void;
    const s = session(0, vi.fn(() => new Promise<undefined>((done) => (settle = () => done(undefined)))));
    const before: WritingToday = { words: 300, goal: null, streak: 1 };
    s.tally.shownToday = before;
    s.type(40);
    expect(s.tally.pending(before)).toBe(40);
    s.tally.flush();
    expect(s.tally.pending(before)).toBe(40);
    settle();
    await vi.runAllTimersAsync();
    expect(s.tally.pending(before)).toBe(40);
    expect(s.tally.pending({ words: 340, goal: null, streak: 1 })).toBe(0);
  });

  it('gives the words of a failed recording back to the next one', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const record = vi.fn(async (_words: number, _seconds: number) => undefined);
    record.mockRejectedValueOnce(new Error('disk'));
    const s = session(0, record);
    s.type(7);
    s.tally.flush();
    await vi.runAllTimersAsync();
    expect(warn).toHaveBeenCalledWith('Statistiques d’écriture non enregistrées', expect.any(Error));
    expect(s.tally.pending(undefined)).toBe(7);
    s.tally.flush();
    expect(record).toHaveBeenLastCalledWith(7, 0);
    warn.mockRestore();
  });

  it('writes the scene count after a quiet time, and at once on a change of scene', () => {
    const s = session();
    const other = s.structure.addNode({ type: 'scene', title: 'B', position: { parentId: s.structure.roots().manuscript } });
    s.type(10);
    vi.advanceTimersByTime(WORDS_DELAY_MS - 1);
    expect(s.structure.node(s.scene.id)!.words).toBe(0);
    vi.advanceTimersByTime(1);
    expect(s.structure.node(s.scene.id)!.words).toBe(10);
    s.type(12);
    s.type(3, other);
    expect(s.structure.node(s.scene.id)!.words).toBe(12);
  });

  it('leaves the count out of the structure while the typing goes on past recordings, and writes it when the screen leaves', () => {
    const s = session();
    for (let second = 1; second <= 12; second += 1) {
      s.type(second);
      vi.advanceTimersByTime(1000);
      if (second % 5 === 0) s.tally.flush();
    }
    expect(s.structure.node(s.scene.id)!.words).toBe(0);
    expect(s.recorded()).toBe(10);
    s.type(13);
    s.tally.close();
    expect(s.structure.node(s.scene.id)!.words).toBe(13);
  });

  it("never writes the count of a member whose structure changes would be refused (a reader's)", () => {
    let canWrite = false;
    const s = session(0, undefined, () => canWrite);
    s.type(10, s.scene.id, false);
    s.type(40, s.scene.id, false);
    vi.advanceTimersByTime(WORDS_DELAY_MS);
    s.tally.flush();
    expect(s.structure.node(s.scene.id)!.words).toBe(0);
    canWrite = true;
    s.type(41);
    vi.advanceTimersByTime(WORDS_DELAY_MS);
    expect(s.structure.node(s.scene.id)!.words).toBe(41);
  });
});
