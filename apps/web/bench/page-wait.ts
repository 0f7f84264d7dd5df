// Waiting on a benchmark page (in Chromium) for what the page under measure shows.

/** Resolves once `done` holds, checked after every change of the page; a hang guard names what never came. */
export function until(done: () => boolean, what: string, guardMs = 120_000): Promise<void> {
  if (done()) return Promise.resolve();
  return new Promise((resolve, reject) => {
    const guard = setTimeout(() => {
      observer.disconnect();
      reject(new Error(`never came: ${what}`));
    }, guardMs);
    const observer = new MutationObserver(() => {
      if (!done()) return;
      observer.disconnect();
      clearTimeout(guard);
      resolve();
    });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  });
}
