// @vitest-environment happy-dom
// The binder on a 2,000-node project: building the binder view's tree with
// its branch totals beside the structure's own tree read, and the project
// binder's redraw after one structure change beside the bare binder view
// redrawn with the same two trees. Figures are printed, never asserted.
import { I18nProvider } from '@ombrail/i18n/react';
import { Binder } from '@ombrail/ui';
import { RouterProvider, createMemoryHistory, createRootRoute, createRouter } from '@tanstack/react-router';
import { act, render } from '@testing-library/react';
import { performance } from 'node:perf_hooks';
import { Profiler, useEffect, useState, type ProfilerOnRenderCallback } from 'react';
import { test } from 'vitest';
import { bigProject } from './binder-project';
import { branchWords, toBinderTree, type BinderTreeMemo } from '../src/project/frame/model';
import { ProjectBinder } from '../src/project/binder/ProjectBinder';
import { useBinderActions } from '../src/project/binder/useBinderActions';

// React warns about act() outside a test environment flag.
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function stats(times: number[]): { median: number; p95: number } {
  const sorted = [...times].sort((a, b) => a - b);
  return { median: sorted[Math.floor(sorted.length / 2)]!, p95: sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.95))]! };
}

function timeRuns(runs: number, work: () => void): { median: number; p95: number } {
  for (let i = 0; i < 20; i += 1) work();
  const times: number[] = [];
  for (let i = 0; i < runs; i += 1) {
    const start = performance.now();
    work();
    times.push(performance.now() - start);
  }
  return stats(times);
}

const row = (label: string, figure: { median: number; p95: number }) =>
  `  ${label.padEnd(58)} median ${figure.median.toFixed(3).padStart(8)} ms   p95 ${figure.p95.toFixed(3).padStart(8)} ms`;

test('binder figures on a 2,000-node project', async () => {
  const { structure, containers, scenes } = bigProject();
  const nodes = structure.tree().reduce(function count(sum: number, node): number {
    return node.children.reduce(count, sum + 1);
  }, 0);

  // ----- the tree -----
  const read = timeRuns(200, () => void structure.tree());
  const tree = structure.tree();
  const built = timeRuns(200, () => {
    const shown = toBinderTree(tree, 'Sans titre');
    void shown;
    void branchWords(tree[0]!);
  });
  const both = timeRuns(200, () => void toBinderTree(structure.tree(), 'Sans titre'));
  // What the project binder does after a change: the shared tree, and display nodes kept for untouched branches.
  const memo: BinderTreeMemo = new WeakMap();
  toBinderTree(structure.sharedTree(), 'Sans titre', undefined, memo);
  let round = 0;
  const renamed = timeRuns(200, () => {
    structure.updateNode(scenes[(round++ * 37) % scenes.length]!, { title: `Scène ${round}` });
    void toBinderTree(structure.sharedTree(), 'Sans titre', undefined, memo);
  });
  const moved = timeRuns(200, () => {
    structure.moveNode(scenes[(round++ * 37) % scenes.length]!, { parentId: containers[3 + (round % 100)]! });
    void toBinderTree(structure.sharedTree(), 'Sans titre', undefined, memo);
  });

  // ----- the redraw after one change -----
  const commits: number[] = [];
  const onRender: ProfilerOnRenderCallback = (_id, phase, duration) => {
    if (phase !== 'mount') commits.push(duration);
  };
  function Page() {
    const [version, setVersion] = useState(0);
    useEffect(() => structure.observe(() => setVersion((v) => v + 1)), []);
    const actions = useBinderActions('p', structure, scenes[0]!, true);
    return (
      <Profiler id="binder" onRender={onRender}>
        <ProjectBinder structure={structure} version={version} currentId={scenes[0]!} actions={actions} expanded={containers} onExpandedChange={() => undefined} />
      </Profiler>
    );
  }
  const root = createRootRoute({ component: Page });
  const router = createRouter({ routeTree: root, history: createMemoryHistory({ initialEntries: ['/'] }) });
  const view = render(
    <I18nProvider locale="fr">
      <RouterProvider router={router} />
    </I18nProvider>,
  );
  await act(() => router.load());
  const rows = document.querySelectorAll('[role="treeitem"]').length;
  const wall: number[] = [];
  for (let i = 0; i < 40; i += 1) {
    const start = performance.now();
    act(() => structure.updateNode(scenes[i * 37]!, { title: `Scène renommée ${i}` }));
    wall.push(performance.now() - start);
  }
  view.unmount();

  // Baseline: the bare binder view handed the two trees of the same change.
  const bareCommits: number[] = [];
  const bareWall: number[] = [];
  const onBare: ProfilerOnRenderCallback = (_id, phase, duration) => {
    if (phase !== 'mount') bareCommits.push(duration);
  };
  const trees = [toBinderTree(structure.tree(), 'Sans titre')];
  for (let i = 0; i < 40; i += 1) {
    structure.updateNode(scenes[i * 37]!, { title: `Scène ${i}` });
    trees.push(toBinderTree(structure.tree(), 'Sans titre'));
  }
  const bare = (shown: (typeof trees)[number]) => (
    <I18nProvider locale="fr">
      <Profiler id="bare" onRender={onBare}>
        <Binder tree={shown} active={scenes[0]} expanded={containers} />
      </Profiler>
    </I18nProvider>
  );
  const bareView = render(bare(trees[0]!));
  for (let i = 1; i < trees.length; i += 1) {
    const start = performance.now();
    act(() => bareView.rerender(bare(trees[i]!)));
    bareWall.push(performance.now() - start);
  }
  bareView.unmount();

  console.log(
    [
      `Binder on ${nodes} nodes (${rows} rows drawn; happy-dom, Node ${process.version})`,
      row('structure.tree() alone (baseline)', read),
      row('toBinderTree + branchWords on that tree', built),
      row('structure.tree() + toBinderTree (a whole rebuild)', both),
      row('rename + sharedTree() + toBinderTree, memo (a change now)', renamed),
      row('move + sharedTree() + toBinderTree, memo (a change now)', moved),
      row('ProjectBinder commit after one rename (React Profiler)', stats(commits)),
      row('bare Binder commit, same two trees (baseline)', stats(bareCommits)),
      row('ProjectBinder: change → committed, wall', stats(wall)),
      row('bare Binder: rerender → committed, wall (baseline)', stats(bareWall)),
    ].join('\n'),
  );
});
