/**
 * A queue of asynchronous tasks run one after the other, in call order: each
 * caller gets its own task's result or failure, and a failure never blocks
 * the next task.
 */
export function serialQueue(): <T>(task: () => Promise<T>) => Promise<T> {
  let tail: Promise<unknown> = Promise.resolve();
  return <T>(task: () => Promise<T>) => {
    const run = tail.then(task, task);
    // Only orders the next task: this one’s failure goes to its own caller.
    tail = run.catch(() => undefined);
    return run;
  };
}
