// Prints the median time of every benchmark once the run ends.
import type { Reporter, TestModule } from 'vitest/node';

interface BenchTask {
  name: string;
  type: string;
  tasks?: BenchTask[];
  meta?: { benchmark?: boolean };
  result?: { benchmark?: { median: number; sampleCount: number } };
}

export class MedianReporter implements Reporter {
  onTestRunEnd(modules: ReadonlyArray<TestModule>): void {
    const lines: string[] = [];
    const visit = (task: BenchTask, group: string) => {
      const bench = task.meta?.benchmark ? task.result?.benchmark : undefined;
      if (bench) {
        lines.push(`${`${group} › ${task.name}`.padEnd(76)} ${bench.median.toFixed(3).padStart(9)} ms  (${bench.sampleCount} runs)`);
      }
      for (const child of task.tasks ?? []) visit(child, task.type === 'suite' ? task.name : group);
    };
    for (const module of modules) visit((module as unknown as { task: BenchTask }).task, "");
    if (lines.length > 0) console.log(['', 'Medians', ...lines, ''].join('\n'));
  }
}
