import { useRef, useState } from 'react';
import { CommandPalette, Segmented, TagInput, type CommandItem } from '../../src';

const COMMANDS: CommandItem[] = [
  { id: 'write', group: 'actions', icon: 'pen-line', label: 'Écrire…' },
  { id: 'stats', group: 'actions', icon: 'chart-line', label: 'Statistiques' },
  { id: 'port', group: 'scenes', icon: 'file-text', label: 'Le port', hint: 'Chapitre 2' },
  { id: 'gare', group: 'scenes', icon: 'file-text', label: 'La gare', hint: 'Chapitre 3' },
];

/**
 * Controls driven from the keyboard. The palette's host does what a screen
 * does around it: opens it over a backdrop and gives the focus back on close.
 */
export function KeysGallery() {
  const [open, setOpen] = useState(false);
  const [chosen, setChosen] = useState('');
  const [view, setView] = useState('');
  const [tags, setTags] = useState<string[]>([]);
  const opener = useRef<HTMLButtonElement>(null);
  const close = () => {
    setOpen(false);
    opener.current?.focus();
  };
  return (
    <div className="om-root">
      <div className="om-wrap">
        <Segmented
          label="Vue"
          items={[{ id: 'grid', label: 'Grille' }, { id: 'list', label: 'Liste' }, { id: 'tl', label: 'Frise' }]}
          onChange={setView}
        />
        <output id="view">{view}</output>
        <TagInput onChange={setTags} />
        <output id="tags">{tags.join('|')}</output>
        <button ref={opener} type="button" id="open-palette" onClick={() => setOpen(true)}>
          Palette
        </button>
        <output id="chosen">{chosen}</output>
      </div>
      {open && (
        <div className="om-overlay om-overlay--top" onClick={(event) => event.target === event.currentTarget && close()}>
          <CommandPalette
            items={COMMANDS}
            modal
            autoFocus
            onClose={close}
            onSelect={(item) => {
              setChosen(item.id);
              close();
            }}
          />
        </div>
      )}
    </div>
  );
}
