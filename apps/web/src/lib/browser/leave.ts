// Leaving the page (a reload, a closed tab, another address) drops a write
// still on its way to the store, so the browser asks first while something is
// unsaved. The listener exists only then: a permanent one would keep the page
// out of the browser's back-forward cache.

/** Makes leaving the page ask for confirmation until the answered function is called (once is enough). */
export function askBeforeLeaving(): () => void {
  if (typeof window === 'undefined') return () => undefined;
  const ask = (event: BeforeUnloadEvent) => {
    event.preventDefault();
    event.returnValue = true as unknown as string;
  };
  window.addEventListener('beforeunload', ask);
  return () => window.removeEventListener('beforeunload', ask);
}
