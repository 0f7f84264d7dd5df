import { useEffect, useState } from 'react';
import { AppShell, MenuButton, PageHead, type BinderNode } from '../../src';
import { BinderHost } from './tree-host';

const scene = (id: string, title: string, words: number): BinderNode => ({ id, title, type: 'scene', words });

export const STUDIO_TREE: BinderNode[] = [
  {
    id: 'M',
    title: 'Manuscrit',
    type: 'manuscript',
    words: 4200,
    children: [
      {
        id: 'P1',
        title: 'Partie I',
        type: 'part',
        children: [
          { id: 'C1', title: 'Chapitre 1', type: 'chapter', words: 3100, children: [{ ...scene('a', 'Le port', 1200), active: true }, scene('b', 'La gare', 900), scene('c', 'Le phare', 1000)] },
          { id: 'C2', title: 'Chapitre 2', type: 'chapter', words: 1100, children: [scene('d', 'La nuit', 1100)] },
        ],
      },
    ],
  },
  { id: 'R', title: 'Recherche', type: 'folder', icon: 'book-marked', children: [scene('n', 'Carnet', 0)] },
  { id: 'T', title: 'Corbeille', type: 'trash', children: [] },
];

/** A log the tests read: one line per report. */
function useLog() {
  const [lines, setLines] = useState<string[]>([]);
  return { lines, log: (line: string) => setLines((was) => [...was, line]) };
}

/** The binder with a caller that applies moves, and a drag source from elsewhere. */
export function BinderGallery() {
  const { lines, log } = useLog();
  useEffect(() => {
    const onDragStart = (event: DragEvent) => log(`data ${event.dataTransfer?.getData('text/plain')}`);
    window.addEventListener('dragstart', onDragStart);
    return () => window.removeEventListener('dragstart', onDragStart);
  }, []);
  return (
    <div className="om-root" style={{ display: 'flex', gap: 24 }}>
      <div style={{ width: 272 }}>
        <button type="button" id="before-tree">
          Avant
        </button>
        <BinderHost initial={STUDIO_TREE} log={log} />
      </div>
      <div>
        <span id="outside" draggable="true">
          Texte d’ailleurs
        </span>
        <output id="log">{lines.join('|')}</output>
      </div>
    </div>
  );
}

const WIDTHS = [767, 768, 1199, 1200];

/** Shells in roots of the step widths, one without a binder; rail clicks logged. */
export function ShellsGallery() {
  const { lines, log } = useLog();
  const shell = (binder: boolean) => (
    <AppShell
      binder={binder}
      tree={STUDIO_TREE}
      binderActive="a"
      project="Les Ombres"
      inspector={<p>Inspecteur</p>}
      top={<p>Barre du haut</p>}
      mobileTop={<p>Barre mobile</p>}
      hrefFor={(id) => `#rail-${id}`}
      onNavigate={(id) => log(`navigate ${id}`)}
    >
      <PageHead title="Page" />
    </AppShell>
  );
  return (
    <div>
      {WIDTHS.map((width) => (
        <div key={width} className="om-root" data-width={width} style={{ width, height: 500 }}>
          {shell(true)}
        </div>
      ))}
      <div className="om-root" data-width="no-binder" style={{ width: 1000, height: 500 }}>
        {shell(false)}
      </div>
      <output id="log">{lines.join('|')}</output>
    </div>
  );
}

/** A top-level menu inside a clipping panel that closes on Escape, in a page that scrolls. */
export function MenusGallery() {
  const [panel, setPanel] = useState(true);
  const [chosen, setChosen] = useState('');
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && setPanel(false);
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, []);
  return (
    <div className="om-root" style={{ height: 3000, paddingTop: 200 }}>
      {panel && (
        <section id="panel" style={{ overflow: 'hidden', height: 60, width: 200, marginLeft: 300 }}>
          <MenuButton icon="more-horizontal" label="Actions" portal align="end" items={[{ label: 'Renommer', onSelect: () => setChosen('rename') }, { label: 'Supprimer' }]} />
        </section>
      )}
      <output id="chosen">{chosen}</output>
    </div>
  );
}
