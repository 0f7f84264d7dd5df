import { useEffect, useState, type ComponentType } from 'react';
import { reportBackgroundError } from '../../lib/local';
import { ReminderScheduler } from '../../components/Reminder';
import { PALETTE_EVENT } from '../../components/palette';
import type { PaletteDialogProps } from './PaletteDialog';

type Dialog = ComponentType<PaletteDialogProps>;
/** The dialog's code once loaded: the global search and the project it reads come with it, at the first opening only. */
let loadedDialog: Dialog | null = null;

/** Ctrl+K or ⌘K, never with Shift or Alt (those belong to other shortcuts). */
function isPaletteKey(event: KeyboardEvent): boolean {
  return (event.key === 'k' || event.key === 'K') && (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey;
}

/** The application's palette, mounted once for every signed-in page, with the daily reminder it keeps running. */
export function CommandPalette() {
  const [open, setOpen] = useState(false);
  // Loaded by hand rather than through Suspense, which holds a revealed
  // boundary back for up to 300 ms: the field must take the first keys.
  const [PaletteDialog, setDialog] = useState<Dialog | null>(() => loadedDialog);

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

  useEffect(() => {
    if (!open || PaletteDialog) return undefined;
    let alive = true;
    import('./PaletteDialog').then(
      (module) => {
        loadedDialog = module.PaletteDialog;
        if (alive) setDialog(() => module.PaletteDialog);
      },
      (error: unknown) => {
        // Nothing to show: the next opening tries again.
        reportBackgroundError(error);
        if (alive) setOpen(false);
      },
    );
    return () => {
      alive = false;
    };
  }, [open, PaletteDialog]);

  return (
    <>
      <ReminderScheduler />
      {open && PaletteDialog && <PaletteDialog onClose={() => setOpen(false)} />}
    </>
  );
}
