// Counts the page's React commits, for the typing benchmark's diagnostic:
// React announces each commit to a developer-tools hook found on the window
// when it loads, so this module is window-test.ts's first import. Counting
// costs one addition per commit; naming what rendered is only done while a
// benchmark asks for it (`window.__reactCommits.renders` set to a map).

/** What the benchmark reads: commits so far, and while `renders` is a map, the rendered components by name. */
export interface ReactCommits {
  commits: number;
  renders: Map<string, number> | null;
}

interface Fiber {
  tag: number;
  type: unknown;
  flags: number;
  child: Fiber | null;
  sibling: Fiber | null;
  alternate: Fiber | null;
  stateNode: unknown;
}

/** React's flag of a fiber whose component ran in this commit. */
const PERFORMED_WORK = 1;
const COMPONENT_TAGS = new Set([0, 1, 11, 14, 15]);

/** A component's name as the minified build keeps it, and the class of the first element it draws (which says which it is). */
function nameOf(fiber: Fiber): string {
  const type = fiber.type as { displayName?: string; name?: string; type?: { name?: string }; render?: { name?: string } } | null;
  const name = type?.displayName ?? type?.name ?? type?.type?.name ?? type?.render?.name ?? '?';
  for (let down: Fiber | null = fiber.child; down; down = down.child) {
    if (down.tag === 5) {
      const element = down.stateNode as Element;
      return `${name}<${element.localName}.${(element.getAttribute('class') ?? '').split(' ').slice(0, 2).join('.')}>`;
    }
  }
  return name;
}

/** The components that ran in a commit: a subtree whose children are the previous commit's was left alone. */
function collect(fiber: Fiber | null, renders: Map<string, number>, mounting: boolean): void {
  for (let at = fiber; at; at = at.sibling) {
    const before = at.alternate;
    const ran = mounting || before === null || (at.flags & PERFORMED_WORK) !== 0;
    if (ran && COMPONENT_TAGS.has(at.tag)) {
      const name = nameOf(at);
      renders.set(name, (renders.get(name) ?? 0) + 1);
    }
    if (mounting || before === null) collect(at.child, renders, true);
    else if (at.child !== before.child) collect(at.child, renders, false);
  }
}

const counts: ReactCommits = { commits: 0, renders: null };
Object.assign(window, {
  __reactCommits: counts,
  __REACT_DEVTOOLS_GLOBAL_HOOK__: {
    supportsFiber: true,
    renderers: new Map(),
    inject: () => 1,
    checkDCE: () => undefined,
    onScheduleFiberRoot: () => undefined,
    onCommitFiberUnmount: () => undefined,
    onPostCommitFiberRoot: () => undefined,
    onCommitFiberRoot(_id: number, root: { current: Fiber }) {
      counts.commits += 1;
      if (counts.renders) collect(root.current.child, counts.renders, false);
    },
  },
});
