import { useState } from 'react';
import {
  Corkboard,
  EntitySheet,
  Inspector,
  OutlineTable,
  Timeline,
  type CardMove,
  type CorkboardColumnData,
  type Entity,
  type OutlineTableRow,
  type TimelineScene,
} from '../../src';

const card = (id: string, title: string) => ({ id, title, synopsis: `Synopsis de ${title}.`, status: 'draft' as const, words: 300 });

export const PLAN_COLUMNS: CorkboardColumnData[] = [
  { id: 'c1', title: 'Chapitre 1', scenes: [card('a', 'Le port'), card('b', 'La gare'), card('c', 'Le phare')] },
  { id: 'c2', title: 'Chapitre 2', scenes: [card('d', 'La nuit')] },
  { id: 'c3', title: 'Chapitre 3', scenes: [] },
  { id: 'c4', title: 'Chapitre 4', scenes: [card('e', 'Le retour')] },
];

/** What a plan screen does with a reported move: the cards leave their places and go before `beforeId`. */
export function applyMove(columns: readonly CorkboardColumnData[], ids: readonly string[], move: CardMove): CorkboardColumnData[] {
  const moving = new Set(ids);
  const cards = columns.flatMap((column) => column.scenes).filter((s) => moving.has(s.id));
  cards.sort((x, y) => ids.indexOf(x.id) - ids.indexOf(y.id));
  return columns.map((column) => {
    const kept = column.scenes.filter((s) => !moving.has(s.id));
    if (column.id !== move.columnId) return kept.length === column.scenes.length ? column : { ...column, scenes: kept };
    const at = move.beforeId === null ? kept.length : kept.findIndex((s) => s.id === move.beforeId);
    return { ...column, scenes: [...kept.slice(0, at), ...cards, ...kept.slice(at)] };
  });
}

/** The corkboard with a caller that applies moves, a log, and a drag source from elsewhere. */
export function CorkboardGallery() {
  const [columns, setColumns] = useState(PLAN_COLUMNS);
  const [lines, setLines] = useState<string[]>([]);
  return (
    <div className="om-root" style={{ width: 800 }}>
      <div draggable id="outside" style={{ padding: 8 }} onDragStart={(event) => event.dataTransfer.setData('text/plain', 'x')}>
        Ailleurs
      </div>
      <Corkboard
        columns={columns}
        onMove={(ids, move) => {
          setLines((was) => [...was, `${ids.join(',')} ${move.columnId} ${move.beforeId}`]);
          setColumns((was) => applyMove(was, ids, move));
        }}
      />
      <output id="log">{lines.join('|')}</output>
    </div>
  );
}

const event = (id: string, pov: string, day: number, label: 1 | 2 | null = 1): TimelineScene => ({ id, title: `Scène ${id}`, pov, day, time: '08:20', label });

const ROWS: OutlineTableRow[] = [
  { id: 'ch', kind: 'container', depth: 0, title: 'Chapitre 1', synopsis: '', status: 'draft', label: null, pov: '', words: 2100 },
  { id: 's1', kind: 'scene', depth: 1, title: 'Le port', synopsis: 'Nuit.', status: 'draft', label: 1, pov: 'Marthe', words: 1200 },
  { id: 's2', kind: 'scene', depth: 1, title: 'La gare', synopsis: '', status: 'final', label: null, pov: 'Jean', words: 900 },
];

const ENTITY: Entity = {
  id: 'm', name: 'Marthe', kind: 'Personnage', role: 'Héroïne', tone: 'sage', icon: 'user-round', summary: 'Gardienne du phare.',
  fields: [['Âge', '34'], ['Ville', 'Brest']], scenes: 4, tags: ['mer'],
};

/** Layouts by width: timelines of three and four days, outline selection, inspector and entity sheet. */
export function PlanLayouts() {
  return (
    <div>
      <div className="om-root" style={{ width: 1200 }}>
        <div data-timeline="3">
          <Timeline scenes={[event('1', 'Marthe', 1), event('2', 'Jean', 2, 2), event('3', 'Marthe', 3, null)]} selected="2" onOpen={() => {}} />
        </div>
        <div data-timeline="4">
          <Timeline scenes={[event('1', 'Marthe', 1), event('2', 'Jean', 2), event('3', 'Marthe', 3), event('4', 'Jean', 4)]} />
        </div>
        <div data-outline>
          <OutlineTable rows={ROWS} selected="s1" labels={[{ id: 1, name: 'Intrigue', token: 'label-1' }]} onChange={() => {}} />
        </div>
      </div>
      {[500, 600].map((width) => (
        <div key={width} className="om-root" style={{ width }} data-inspector={width}>
          <Inspector scene={{ id: 's1', title: 'Le port', status: 'draft', label: 1, pov: 'Marthe', day: 3, time: '08:20', words: 300 }} goal={1000} labels={[{ id: 1, name: 'Intrigue', token: 'label-1' }]} />
        </div>
      ))}
      {[800, 1000].map((width) => (
        <div key={width} className="om-root" style={{ width }} data-sheet={width}>
          <EntitySheet e={ENTITY} relations={[{ name: 'Jean', relation: 'Frère' }]} appearances={[{ id: 's1', title: 'Le port', chapter: 1, label: 1 }]} />
        </div>
      ))}
    </div>
  );
}
