// Today's writing figure, read once and kept. A writing session records the
// writer's words every few seconds while they type; read again each time, the
// figure would cost the preferences, the other devices' figures and two
// months of writing days at every recording. The words recorded here are
// added to the kept figure instead; whatever else may change it (the
// preferences' goal, the other devices' figures, another tab, a new day)
// makes the next request read it again.
import { dayAt } from '@ombrail/core';
import type { WritingToday } from '../local';

interface Kept {
  day: string;
  value: Promise<WritingToday>;
  /** The read is over: a write issued from now on is not in it. */
  settled: boolean;
}

export interface TodayFigure {
  get(): Promise<WritingToday>;
  /**
   * Called as a recording of the writer's own words is issued; the function
   * it answers is called once those words are stored, before anyone is told.
   */
  recording(): (words: number) => void;
  /** Something else changed the figure: the next request reads it. */
  forget(): void;
}

export function createTodayFigure(read: () => Promise<WritingToday>, now: () => number): TodayFigure {
  let kept: Kept | null = null;

  function keep(day: string, value: Promise<WritingToday>): Kept {
    const entry: Kept = { day, value, settled: false };
    const settle = () => {
      entry.settled = true;
    };
    value.then(settle, () => {
      // A failed read is not kept: the next request tries again.
      if (kept === entry) kept = null;
    });
    return entry;
  }

  return {
    get() {
      const day = dayAt(now());
      if (kept === null || kept.day !== day) kept = keep(day, read());
      return kept.value;
    },

    recording() {
      // Only a figure read completely before the write is known to lack its words.
      const before = kept !== null && kept.settled ? kept : null;
      return (words) => {
        // Time alone leaves the figure as it is.
        if (words === 0) return;
        if (before === null || kept !== before || before.day !== dayAt(now())) {
          kept = null;
          return;
        }
        // The first words of the day may lengthen the streak: that figure is read again.
        kept = keep(
          before.day,
          before.value.then((figure) => (figure.words === 0 ? read() : { ...figure, words: figure.words + words })),
        );
      };
    },

    forget() {
      kept = null;
    },
  };
}
