import { lazy, Suspense, useEffect, useState } from 'react';
import { ReminderScheduler } from './Reminder';
import { PALETTE_EVENT } from './palette';

// The dialog, the global search and the project it reads load at the first opening only.
const PaletteDialog = lazy(() => import('./PaletteDialog').then((module) => ({ default: module.PaletteDialog })));

/** Ctrl+K or ⌘K, never with Shift or Alt (those belong to other shortcuts). */
function isPaletteKey(event: KeyboardEvent): boolean {
  return (event.key === 'k' || event.key === 'K') && (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey;
}

/** The application's palette, mounted once for every signed-in page, with the daily reminder it keeps running. */
export function CommandPalette() {
  const [open, setOpen] = useState(false);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!isPaletteKey(event)) return;
      event.preventDefault();
      setOpen((was) => !was);
    };
    const onOpen = () => setOpen(true);
    document.addEventListener('keydown', onKey);
    window.addEventListener(PALETTE_EVENT, onOpen);
    return () => {
      document.removeEventListener('keydown', onKey);
      window.removeEventListener(PALETTE_EVENT, onOpen);
    };
  }, []);

  return (
    <>
      <ReminderScheduler />
      {open && (
        <Suspense fallback={null}>
          <PaletteDialog onClose={() => setOpen(false)} />
        </Suspense>
      )}
    </>
  );
}
