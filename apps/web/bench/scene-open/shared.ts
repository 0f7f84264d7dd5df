// What the scene-open benchmarks in Chromium and in the real window share:
// the scenes' texts, each with a mark of its own at its start, and the
// figures: each open beside the bare editor's in the same run, min / median /
// max, the goal beside, and the table's "ROW" lines.
import { scene } from '../../../../packages/editor/page/prose';
import { printRow } from '../rows';

/** The words of a scene. */
export const WORDS = 20_000;

/** The words a scene's text starts with, which tell it from the others. */
export const markOf = (index: number) => `Marque${index}.`;

/** The paragraphs of scene `index`. */
export function paragraphsOf(index: number): string[] {
  const paragraphs = scene(WORDS);
  paragraphs[0] = `${markOf(index)} ${paragraphs[0]}`;
  return paragraphs;
}

export interface SceneOpenTimes {
  cold: number[];
  warm: number[];
  baseCold: number[];
  baseWarm: number[];
}

const spread = (values: readonly number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  return { min: sorted[0]!, median: sorted[sorted.length >> 1]!, max: sorted.at(-1)! };
};

const shown = (values: readonly number[]) => {
  const s = spread(values);
  return `${s.min.toFixed(1).padStart(7)} /${s.median.toFixed(1).padStart(7)} /${s.max.toFixed(1).padStart(7)} ms`;
};

/** `where`: what ran, for the heading; `rows`: the table's rows for the cold and the warm opens. */
export function reportSceneOpen(where: string, times: SceneOpenTimes, rows: { cold: string; warm: string }): void {
  const ratio = (a: readonly number[], b: readonly number[]) => (spread(a).median / spread(b).median).toFixed(2);
  console.log('');
  console.log(`opening a ${WORDS.toLocaleString('en')}-word scene ${where} (min / median / max of ${times.cold.length} runs)`);
  console.log(`  binder click → text drawn, editable, cold   ${shown(times.cold)}   ${ratio(times.cold, times.baseCold)}× (goal ≤ 1.3×)`);
  console.log(`    bare editor made on the text → drawn      ${shown(times.baseCold)}`);
  console.log(`  binder click → text drawn, editable, warm   ${shown(times.warm)}   ${ratio(times.warm, times.baseWarm)}× (goal ≤ 1.3×)`);
  console.log(`    bare editor made on the text → drawn      ${shown(times.baseWarm)}`);
  printRow(rows.cold, 'ours', times.cold);
  printRow(rows.cold, 'base', times.baseCold);
  printRow(rows.warm, 'ours', times.warm);
  printRow(rows.warm, 'base', times.baseWarm);
}
