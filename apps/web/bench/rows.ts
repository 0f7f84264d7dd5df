// The figures of the table rows, as "ROW <row> <ours|base> <ms>"
// lines, one per run: scripts/bench-table.mjs sets each row beside its
// baseline (min / median / max) at the end of `make bench`.

export type RowSide = 'ours' | 'base';

/** One line per value, in the order measured. */
export function printRow(row: string, side: RowSide, values: readonly number[]): void {
  for (const value of values) console.log(`ROW ${row} ${side} ${value.toFixed(3)}`);
}

/** The `q` quantile of `values` (0.5: median, 0.95: p95). */
export function quantile(values: readonly number[], q: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * q))]!;
}

/** The median and the p95 of a set of timings. */
export function figures(values: readonly number[]): { median: number; p95: number } {
  return { median: quantile(values, 0.5), p95: quantile(values, 0.95) };
}

/** A printed line: the label, then the median and p95 of `values`, then the goal. */
export function figureLine(label: string, values: readonly number[], goal = ''): string {
  const f = figures(values);
  return `  ${label.padEnd(64)} median ${f.median.toFixed(1).padStart(7)} ms   p95 ${f.p95.toFixed(1).padStart(7)} ms ${goal}`;
}
