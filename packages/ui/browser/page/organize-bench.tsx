import { useState } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import {
  cardOrder,
  Corkboard,
  isNoop,
  movingIds,
  OutlineTable,
  pointMove,
  startPoint,
  stepPoint,
  type CardScene,
  type CorkboardColumnData,
  type OutlineTableRow,
} from '../../src';
import { applyMove } from './organize';

type Kind = 'bare' | 'view';

/** 500 cards in 25 columns of 20. */
export function benchColumns(): CorkboardColumnData[] {
  return Array.from({ length: 25 }, (_, c) => ({
    id: `col${c}`,
    title: `Chapitre ${c + 1}`,
    scenes: Array.from({ length: 20 }, (_, s): CardScene => ({
      id: `s${c}-${s}`,
      title: `Scène ${s + 1} du chapitre ${c + 1}`,
      synopsis: 'Marthe relit la lettre sans comprendre pourquoi son frère a quitté la ville avant l’aube.',
      status: (['idea', 'draft', 'revised', 'final'] as const)[(c + s) % 4]!,
      words: 800 + ((c * 7 + s) % 9) * 150,
      label: s % 5 === 0 ? (((s + c) % 6) + 1) as 1 : null,
    })),
  }));
}

/** 1,000 outline rows: 50 chapters of 19 scenes. */
export function benchRows(): OutlineTableRow[] {
  const rows: OutlineTableRow[] = [];
  for (let c = 0; c < 50; c++) {
    rows.push({ id: `c${c}`, kind: 'container', depth: 0, title: `Chapitre ${c + 1}`, synopsis: '', status: 'draft', label: null, pov: '', words: 19_000 });
    for (let s = 0; s < 19; s++) {
      rows.push({
        id: `r${c}-${s}`, kind: 'scene', depth: 1, title: `Scène ${s + 1}`, synopsis: 'Marthe relit la lettre.',
        status: (['idea', 'draft', 'revised', 'final'] as const)[(c + s) % 4]!, label: s % 3 === 0 ? 2 : null, pov: s % 2 ? 'Marthe' : 'Jean', words: 1000,
      });
    }
  }
  return rows;
}

/** The baseline: the same cards as plain markup in columns, no state. */
function BareBoard({ columns, selected }: { columns: readonly CorkboardColumnData[]; selected?: ReadonlySet<string> }) {
  return (
    <div className="om-cork-board">
      {columns.map((column) => (
        <section key={column.id} className="om-cork-col">
          <h2 className="om-h4">{column.title}</h2>
          <div className="om-cork-stack">
            {column.scenes.map((s) => (
              <article key={s.id} className="om-icard" tabIndex={0} aria-current={selected?.has(s.id) ? 'true' : undefined}>
                <h3 className="om-h4">{s.title}</h3>
                <p className="om-icard-syn">{s.synopsis}</p>
                <div className="om-icard-foot">{s.words}</div>
              </article>
            ))}
          </div>
        </section>
      ))}
    </div>
  );
}

function BareTable({ rows }: { rows: readonly OutlineTableRow[] }) {
  return (
    <table className="om-table om-outliner">
      <tbody>
        {rows.map((row) => (
          <tr key={row.id}>
            <td>
              <strong>{row.title}</strong>
              <div>{row.synopsis}</div>
            </td>
            <td>{row.status}</td>
            <td>{row.label}</td>
            <td>{row.pov}</td>
            <td>{row.words}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

/** The board with what a plan screen does around it: selection kept, moves applied. */
function BenchBoard() {
  const [columns, setColumns] = useState(benchColumns);
  const [selection, setSelection] = useState<string[]>([]);
  return (
    <Corkboard
      columns={columns}
      selection={selection}
      onSelectionChange={setSelection}
      onMove={(ids, move) => setColumns((was) => applyMove(was, ids, move))}
    />
  );
}

function BenchTable() {
  const [rows, setRows] = useState(benchRows);
  return <OutlineTable rows={rows} onChange={(id, patch) => setRows((was) => was.map((row) => (row.id === id ? { ...row, ...patch } : row)))} />;
}

function host(width: number): HTMLElement {
  const element = document.createElement('div');
  element.className = 'om-root';
  element.style.cssText = `width: ${width}px; height: 800px; overflow: auto;`;
  document.getElementById('root')!.append(element);
  return element;
}

/** Script, style and layout of one change: the work done before the next frame can paint. */
function timed(change: () => void, element: HTMLElement): number {
  const start = performance.now();
  flushSync(change);
  void element.offsetHeight;
  return performance.now() - start;
}

const key = (target: Element, init: KeyboardEventInit) => target.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }));
const click = (target: Element, init: MouseEventInit = {}) => target.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init }));
const cards = (element: HTMLElement) => element.querySelectorAll<HTMLElement>('.om-icard');

export interface CorkFigures {
  first: number;
  click: number;
  range: number;
  grab: number;
  arrow: number;
  drop: number;
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1]!;

const bench = {
  /** One pass over the board: first render, clicks, a range of 100, and a grab with 10 steps and a drop. */
  corkboard(kind: Kind): CorkFigures {
    const element = host(1400);
    const root = createRoot(element);
    let columns = benchColumns();
    const first = timed(() => root.render(kind === 'view' ? <BenchBoard /> : <BareBoard columns={columns} />), element);
    const clicks: number[] = [];
    const ranges: number[] = [];
    const steps: number[] = [];
    let grab = 0;
    let drop = 0;
    if (kind === 'view') {
      for (let i = 0; i < 10; i++) clicks.push(timed(() => click(cards(element)[i * 7]!), element));
      for (let i = 0; i < 5; i++) {
        flushSync(() => click(cards(element)[i]!));
        ranges.push(timed(() => click(cards(element)[i + 99]!, { shiftKey: true }), element));
      }
      flushSync(() => click(cards(element)[30]!));
      const card = cards(element)[30]!;
      card.focus();
      grab = timed(() => key(card, { key: ' ' }), element);
      for (let i = 0; i < 10; i++) steps.push(timed(() => key(card, { key: i % 2 ? 'ArrowDown' : 'ArrowRight' }), element));
      drop = timed(() => key(card, { key: ' ' }), element);
    } else {
      for (let i = 0; i < 10; i++) clicks.push(timed(() => root.render(<BareBoard columns={columns} selected={new Set([`s0-${i}`])} />), element));
      const hundred = new Set(cardOrder(columns).slice(0, 100));
      for (let i = 0; i < 5; i++) ranges.push(timed(() => root.render(<BareBoard columns={columns} selected={new Set(hundred)} />), element));
      grab = timed(() => root.render(<BareBoard columns={columns} selected={new Set(['s1-10'])} />), element);
      for (let i = 0; i < 10; i++) steps.push(timed(() => root.render(<BareBoard columns={columns} selected={new Set([`s1-${i}`])} />), element));
      columns = applyMove(columns, ['s1-10'], { columnId: 'col6', beforeId: 's6-5' });
      const moved = columns;
      drop = timed(() => root.render(<BareBoard columns={moved} />), element);
    }
    root.unmount();
    element.remove();
    return { first, click: median(clicks), range: median(ranges), grab, arrow: median(steps), drop };
  },

  /** First render of 1,000 rows, then a status change applied by the caller. */
  outline(kind: Kind): { first: number; status: number } {
    const element = host(1000);
    const root = createRoot(element);
    let rows = benchRows();
    const first = timed(() => root.render(kind === 'view' ? <BenchTable /> : <BareTable rows={rows} />), element);
    const changes: number[] = [];
    for (let i = 0; i < 10; i++) {
      if (kind === 'view') {
        const select = element.querySelectorAll<HTMLSelectElement>('select')[i * 2]!;
        changes.push(
          timed(() => {
            select.value = select.value === 'final' ? 'idea' : 'final';
            select.dispatchEvent(new Event('change', { bubbles: true }));
          }, element),
        );
      } else {
        rows = rows.map((row, k) => (k === i * 3 + 1 ? { ...row, status: 'final' as const } : row));
        const next = rows;
        changes.push(timed(() => root.render(<BareTable rows={next} />), element));
      }
    }
    root.unmount();
    element.remove();
    return { first, status: median(changes) };
  },

  /** Milliseconds per grab's rules on 500 cards (selection of 100), beside a plain pass over the ids. */
  moves(calls: number): { rules: number; walk: number } {
    const columns = benchColumns();
    const order = cardOrder(columns);
    const selection = order.slice(200, 300);
    let start = performance.now();
    for (let i = 0; i < calls; i++) {
      const ids = movingIds(cardOrder(columns), selection, order[250]!);
      const point = stepPoint(columns, ids, startPoint(columns, ids), 'ArrowRight');
      if (!isNoop(columns, ids, point)) pointMove(columns, ids, point);
    }
    const rules = (performance.now() - start) / calls;
    start = performance.now();
    let seen = 0;
    for (let i = 0; i < calls; i++) for (const column of columns) for (const scene of column.scenes) seen += scene.id.length;
    const walk = (performance.now() - start) / calls;
    return seen > 0 ? { rules, walk } : { rules, walk: NaN };
  },
};

declare global {
  interface Window {
    organizeBench: typeof bench;
  }
}

export function OrganizeBench() {
  window.organizeBench = bench;
  return <div className="om-root" />;
}
