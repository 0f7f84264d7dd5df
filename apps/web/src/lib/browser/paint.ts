// The moment after the page's next frame is painted.

/** Runs `run` once the next frame has been painted: a task queued from that frame's callback runs after its paint. */
export function afterPaint(run: () => void): void {
  requestAnimationFrame(() => setTimeout(run, 0));
}
