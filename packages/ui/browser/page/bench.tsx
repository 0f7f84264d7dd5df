import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import { flushSync } from 'react-dom';
import { Binder, collect, Icon, visibleNodes, type BinderNode } from '../../src';
import { allContainers, applyMove } from './tree-host';

/** 1 manuscript, 10 parts, 100 chapters and 1,889 scenes: 2,000 rows over four levels. */
export function benchTree(): BinderNode[] {
  let left = 1889;
  const parts: BinderNode[] = [];
  for (let p = 0; p < 10; p++) {
    const chapters: BinderNode[] = [];
    for (let c = 0; c < 10; c++) {
      const count = Math.ceil(left / (100 - p * 10 - c));
      left -= count;
      const scenes = Array.from({ length: count }, (_, s): BinderNode => ({
        id: `s${p}-${c}-${s}`,
        title: `Scène ${s + 1} du chapitre ${p * 10 + c + 1}`,
        type: 'scene',
        words: 800 + ((p * 7 + c * 3 + s) % 9) * 150,
        ...(s % 5 === 0 ? { label: ((s % 6) + 1) as 1 } : {}),
        ...(s % 7 === 0 ? { comments: 2 } : {}),
      }));
      chapters.push({ id: `c${p}-${c}`, title: `Chapitre ${p * 10 + c + 1}`, type: 'chapter', words: 12000, children: scenes });
    }
    parts.push({ id: `p${p}`, title: `Partie ${p + 1}`, type: 'part', children: chapters });
  }
  return [{ id: 'M', title: 'Manuscrit', type: 'manuscript', words: 1_600_000, children: parts }];
}

/** The same rows drawn by a plain list, with no state of its own: the baseline. */
function BareList({ tree, selected }: { tree: readonly BinderNode[]; selected?: ReadonlySet<string> }) {
  const rows = visibleNodes(tree, new Set(allContainers(tree)));
  return (
    <ul className="om-tree">
      {rows.map(({ node, depth }) => (
        <li key={node.id} className="om-bnode" style={{ paddingLeft: 6 + 14 * depth }} tabIndex={-1} aria-selected={selected?.has(node.id) ? 'true' : 'false'}>
          <span className="om-bnode-twist" />
          <Icon name="file-text" size={16} className="om-bnode-ico" />
          <span className="om-bnode-title">{node.title}</span>
          {node.words !== undefined && <span className="om-bnode-count om-num">{node.words}</span>}
        </li>
      ))}
    </ul>
  );
}

/** The binder with what a screen does around it: moves applied to a rebuilt tree, selection kept. */
function BenchBinder({ initial }: { initial: BinderNode[] }) {
  const [tree, setTree] = useState(initial);
  const [expanded] = useState(() => allContainers(initial));
  const [selection, setSelection] = useState<string[]>([]);
  return (
    <Binder
      tree={tree}
      expanded={expanded}
      selection={selection}
      onSelectionChange={setSelection}
      onMove={(id, move) => setTree((was) => applyMove(was, [id], move))}
      onMoveMany={(ids, move) => setTree((was) => applyMove(was, ids, move))}
    />
  );
}

type Kind = 'binder' | 'bare';

function host(): HTMLElement {
  const element = document.createElement('div');
  element.className = 'om-root';
  element.style.cssText = 'width: 272px; height: 800px; overflow: auto;';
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

// A long binder stands in for rows out of view with gaps: rows are the other items.
const rowsOf = (element: HTMLElement) => element.querySelectorAll<HTMLElement>('li:not(.om-bgap)');
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));

/** Scrolls `element` to `top`, then waits for the row `id` to be drawn (untimed: the writer scrolls first). */
async function scrollToRow(element: HTMLElement, top: number, id: string): Promise<HTMLElement> {
  element.scrollTop = top;
  let row: HTMLElement | null;
  while ((row = element.querySelector<HTMLElement>(`[data-id="${id}"]`)) === null) await frame();
  return row;
}
const key = (target: Element, init: KeyboardEventInit) => target.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }));
const click = (target: Element, init: MouseEventInit = {}) => target.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init }));

/** Resolves once the element holds `count` rows, or the rows in view and gaps for the others, with the time it happened. */
function rowsDrawn(element: HTMLElement, count: number): Promise<number> {
  return new Promise((resolve) => {
    const done = () => {
      if (rowsOf(element).length < count && element.querySelector('.om-bgap') === null) return false;
      void element.offsetHeight;
      resolve(performance.now());
      return true;
    };
    if (done()) return;
    const watch = new MutationObserver(() => done() && watch.disconnect());
    watch.observe(element, { childList: true, subtree: true });
  });
}

const ROWS = 2000;

/** Mounts a list; `first` is the first commit with its layout, `complete` the time until every row is drawn. */
async function mount(kind: Kind, tree: BinderNode[], element: HTMLElement) {
  const root = createRoot(element);
  const start = performance.now();
  const first = timed(() => root.render(kind === 'binder' ? <BenchBinder initial={tree} /> : <BareList tree={tree} />), element);
  const complete = (await rowsDrawn(element, ROWS)) - start;
  return { root, first, complete };
}

const bench = {
  rows: () => visibleNodes(benchTree(), new Set(allContainers(benchTree()))).length,


  async firstRender(kind: Kind): Promise<{ first: number; complete: number }> {
    const element = host();
    const { root, first, complete } = await mount(kind, benchTree(), element);
    root.unmount();
    element.remove();
    return { first, complete };
  },

  /** ArrowDown on the focused row; the bare list moves the browser's focus itself. */
  async arrowDown(kind: Kind, samples: number): Promise<number[]> {
    const element = host();
    const { root } = await mount(kind, benchTree(), element);
    rowsOf(element)[0]!.focus();
    const times: number[] = [];
    for (let i = 0; i < samples; i++) {
      const target = document.activeElement!;
      times.push(
        timed(() => {
          if (kind === 'binder') key(target, { key: 'ArrowDown' });
          else (target.nextElementSibling as HTMLElement).focus();
        }, element),
      );
    }
    root.unmount();
    element.remove();
    return times;
  },

  /** Alt+Down then Alt+Up on one scene, each applied by the caller to a rebuilt tree; the bare list redraws the same rebuilt rows. */
  async altMove(kind: Kind, samples: number): Promise<number[]> {
    const element = host();
    const times: number[] = [];
    if (kind === 'binder') {
      const { root } = await mount(kind, benchTree(), element);
      const at = visibleNodes(benchTree(), new Set(allContainers(benchTree()))).findIndex((entry) => entry.node.id === 's5-5-3');
      (await scrollToRow(element, at * 32 - 200, 's5-5-3')).focus();
      for (let i = 0; i < samples; i++) {
        const target = document.activeElement!;
        times.push(timed(() => key(target, { key: i % 2 === 0 ? 'ArrowDown' : 'ArrowUp', altKey: true }), element));
      }
      root.unmount();
    } else {
      let tree = benchTree();
      const root = createRoot(element);
      flushSync(() => root.render(<BareList tree={tree} />));
      for (let i = 0; i < samples; i++) {
        tree = applyMove(tree, ['s5-5-3'], { parentId: 'c5-5', beforeId: i % 2 === 0 ? 's5-5-5' : 's5-5-3' });
        const next = tree;
        times.push(timed(() => root.render(<BareList tree={next} />), element));
      }
      root.unmount();
    }
    element.remove();
    return times;
  },

  /** A click on the first row under the root, then Shift+click on the last: a selection of every row but the root. */
  async shiftRange(kind: Kind, samples: number): Promise<number[]> {
    const element = host();
    const tree = benchTree();
    const all = new Set(collect(tree, () => true));
    const { root } = await mount(kind, tree, element);
    const times: number[] = [];
    for (let i = 0; i < samples; i++) {
      if (kind === 'binder') {
        await scrollToRow(element, 0, 'M');
        flushSync(() => click(rowsOf(element)[1]!));
        // The writer scrolls to the last row before clicking it.
        const last = await scrollToRow(element, element.scrollHeight, [...all].pop()!);
        void element.offsetHeight;
        times.push(timed(() => click(last, { shiftKey: true }), element));
      } else {
        flushSync(() => root.render(<BareList tree={tree} />));
        times.push(timed(() => root.render(<BareList tree={tree} selected={all} />), element));
      }
    }
    root.unmount();
    element.remove();
    return times;
  },

  /** Milliseconds per call of visibleNodes on the expanded tree, and of a plain walk of every node. */
  walks(calls: number): { visible: number; walk: number } {
    const tree = benchTree();
    const expanded = new Set(allContainers(tree));
    let start = performance.now();
    for (let i = 0; i < calls; i++) visibleNodes(tree, expanded);
    const visible = (performance.now() - start) / calls;
    start = performance.now();
    for (let i = 0; i < calls; i++) collect(tree, () => true);
    return { visible, walk: (performance.now() - start) / calls };
  },
};

declare global {
  interface Window {
    binderBench: typeof bench;
  }
}

export function BinderBench() {
  window.binderBench = bench;
  return <div className="om-root" id="bench-ready" />;
}
