import { useT } from '@ombrail/i18n/react';
import { Button, MenuButton, type MenuEntry } from '@ombrail/ui';
import type { ResearchDialog } from './ResearchDialogs';

export interface ResearchHeadActionsProps {
  online: boolean;
  /** Opens a dialog that adds a source. */
  openDialog: (dialog: ResearchDialog) => void;
  chooseFile: () => void;
  /** The phone-sized window's single menu instead of the buttons. */
  mobile?: boolean;
}

/** What adds a source: a web capture (online only), a book or a note, a file import. */
export function ResearchHeadActions({ online, openDialog, chooseFile, mobile = false }: ResearchHeadActionsProps) {
  const t = useT();
  const bookEntry = { icon: 'book', label: t('research.book.add'), onSelect: () => openDialog({ kind: 'book' }) } as const;
  const noteEntry = { icon: 'sticky-note', label: t('research.note.add'), onSelect: () => openDialog({ kind: 'note' }) } as const;
  if (mobile) {
    const items: MenuEntry[] = [
      { icon: 'upload', label: t('research.import.button'), onSelect: chooseFile },
      ...(online ? [{ icon: 'globe' as const, label: t('research.capture.button'), onSelect: () => openDialog({ kind: 'capture' }) }] : []),
      bookEntry,
      noteEntry,
    ];
    return <MenuButton icon="plus" label={t('research.add')} align="end" items={items} />;
  }
  return (
    <>
      {!online && <span className="om-caption om-muted">{t('research.capture.offlineShort')}</span>}
      <Button variant="secondary" size="sm" icon="globe" disabled={!online} onClick={() => openDialog({ kind: 'capture' })}>
        {t('research.capture.button')}
      </Button>
      <MenuButton icon="plus" label={t('research.add')} align="end" items={[bookEntry, noteEntry]} />
      <Button size="sm" icon="upload" onClick={chooseFile}>
        {t('research.import.button')}
      </Button>
    </>
  );
}
