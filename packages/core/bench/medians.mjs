// Prints the median time of every benchmark once the run ends.

/** @typedef {{ name: string, type: string, tasks?: BenchTask[], meta?: { benchmark?: boolean }, result?: { benchmark?: { median: number, sampleCount: number } } }} BenchTask */

export class MedianReporter {
  /** @param {ReadonlyArray<{ task: BenchTask }>} modules */
  onTestRunEnd(modules) {
    /** @type {string[]} */
    const lines = [];
    /** @param {BenchTask} task @param {string} group */
    const visit = (task, group) => {
      const bench = task.meta?.benchmark ? task.result?.benchmark : undefined;
      if (bench) {
        const name = `${group} › ${task.name}`.padEnd(76);
        lines.push(`${name} ${bench.median.toFixed(3).padStart(9)} ms  (${bench.sampleCount} runs)`);
      }
      for (const child of task.tasks ?? []) visit(child, task.type === 'suite' ? task.name : group);
    };
    for (const module of modules) visit(module.task, '');
    if (lines.length > 0) console.log(['', 'Medians', ...lines, ''].join('\n'));
  }
}
