import { MemoryStorage } from '@ombrail/storage';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useProject } from '../../../lib/hooks';
import { WorkspaceProvider } from '../../../lib/workspace';
import { createWorkspace, type Workspace } from '../../../lib/workspace/workspace';
import { TYPING_CLASS, TYPING_QUIET_MS } from './typing-mark';
import { useSessionFigure, useWritingSession } from './useWritingSession';

const made: Workspace[] = [];
afterEach(async () => {
  cleanup();
  for (const workspace of made.splice(0)) await workspace.close().catch(() => undefined);
});

async function openScene() {
  const workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0, onError: () => undefined });
  made.push(workspace);
  const projectId = await workspace.createProject({ title: 'Nuit', type: 'novel', language: 'fr' });
  const record = vi.spyOn(workspace, 'recordWriting');
  const wrapper = ({ children }: { children?: ReactNode }) => (
    <QueryClientProvider client={new QueryClient()}>
      <WorkspaceProvider userId="u1" workspace={workspace}>
        {children}
      </WorkspaceProvider>
    </QueryClientProvider>
  );
  const renders = { count: 0 };
  const hook = renderHook(
    () => {
      renders.count += 1;
      const project = useProject(projectId);
      const node = project.structure?.scenesInOrder()[0]?.id ?? '';
      return { node, session: useWritingSession(projectId, node, project.structure) };
    },
    { wrapper },
  );
  await waitFor(() => expect(hook.result.current.node).not.toBe(''));
  // The session's read of today's figure is the one kept: over once this one is.
  await act(() => workspace.today());
  return { hook, record, renders };
}

describe('useWritingSession', () => {
  it('redraws the pieces that show a count at its change, never the screen that holds the session', async () => {
    const { hook, renders } = await openScene();
    const session = hook.result.current.session;
    let readerRenders = 0;
    const reader = renderHook(() => {
      readerRenders += 1;
      return useSessionFigure(session.figures, (figures) => figures.counts.scene);
    });
    const hostRenders = () => renders.count;
    const before = { host: hostRenders(), reader: readerRenders };
    act(() => session.onCounts({ scene: 0, selection: 0 }));
    for (let words = 1; words <= 10; words += 1) {
      act(() => {
        session.onLocalEdit();
        session.onCounts({ scene: words, selection: 0 });
      });
    }
    // A change of selection alone is not a change of this reader's figure.
    act(() => session.onCounts({ scene: 10, selection: 4 }));
    expect(reader.result.current).toBe(10);
    expect(readerRenders - before.reader).toBe(10);
    expect(hostRenders()).toBe(before.host);
    expect(session.figures.get()).toEqual({ counts: { scene: 10, selection: 4 }, pending: 10, today: 0, goal: 1500 });
  });

  it('marks the page as typed into from the first own change until a quiet moment, and no longer once the screen leaves', async () => {
    const { hook } = await openScene();
    const typing = () => document.documentElement.classList.contains(TYPING_CLASS);
    vi.useFakeTimers();
    // The page's root is touched when the typing starts and ends, never at each change.
    const rootChanges: string[] = [];
    const watch = new MutationObserver((records) => rootChanges.push(...records.map((record) => record.attributeName ?? record.type)));
    watch.observe(document.documentElement, { attributes: true });
    try {
      expect(typing()).toBe(false);
      for (let key = 0; key < 6; key += 1) {
        act(() => hook.result.current.session.onLocalEdit());
        act(() => void vi.advanceTimersByTime(TYPING_QUIET_MS / 2));
        expect(typing()).toBe(true);
      }
      await Promise.resolve();
      expect(rootChanges).toEqual(['class']);
      act(() => void vi.advanceTimersByTime(TYPING_QUIET_MS / 2));
      expect(typing()).toBe(false);
      act(() => hook.result.current.session.onLocalEdit());
      hook.unmount();
      expect(typing()).toBe(false);
    } finally {
      watch.disconnect();
      vi.useRealTimers();
    }
  });

  it("shows the typed words at once and records them as today's words", async () => {
    const { hook, record } = await openScene();
    const session = () => hook.result.current.session;
    act(() => session().onCounts({ scene: 0, selection: 0 }));
    act(() => {
      session().onLocalEdit();
      session().onCounts({ scene: 42, selection: 3 });
    });
    expect(session().figures.get().counts).toEqual({ scene: 42, selection: 3 });
    expect(session().figures.get().pending).toBe(42);
    const before = session().figures.get().today;
    act(() => {
      window.dispatchEvent(new Event('pagehide'));
    });
    await waitFor(() => expect(session().figures.get().today).toBe(before + 42));
    expect(session().figures.get().pending).toBe(0);
    expect(record).toHaveBeenCalledWith(expect.any(String), 42, 0);
  });

  it('records nothing for 200 words that arrived from elsewhere', async () => {
    const { hook, record } = await openScene();
    const session = () => hook.result.current.session;
    act(() => session().onCounts({ scene: 0, selection: 0 }));
    act(() => session().onCounts({ scene: 200, selection: 0 }));
    act(() => {
      window.dispatchEvent(new Event('pagehide'));
    });
    expect(session().figures.get().pending).toBe(0);
    expect(record).not.toHaveBeenCalled();
  });
});

describe('useWritingSession across a change of scene', () => {
  it("credits a closing editor's last count to its own scene, not to the next one", async () => {
    const workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0, onError: () => undefined });
    made.push(workspace);
    const projectId = await workspace.createProject({ title: 'Nuit', type: 'novel', language: 'fr' });
    const wrapper = ({ children }: { children?: ReactNode }) => (
      <QueryClientProvider client={new QueryClient()}>
        <WorkspaceProvider userId="u1" workspace={workspace}>
          {children}
        </WorkspaceProvider>
      </QueryClientProvider>
    );
    const hook = renderHook(
      ({ scene }: { scene: number }) => {
        const project = useProject(projectId);
        const node = project.structure?.scenesInOrder()[scene]?.id ?? '';
        return { node, structure: project.structure, session: useWritingSession(projectId, node, project.structure) };
      },
      { wrapper, initialProps: { scene: 0 } },
    );
    await waitFor(() => expect(hook.result.current.structure).toBeTruthy());
    const structure = hook.result.current.structure!;
    const first = hook.result.current.node;
    act(() => void structure.addNode({ type: 'scene', title: 'Deux', position: { parentId: structure.node(first)!.parentId! } }));
    const closing = hook.result.current.session.onCounts;
    act(() => closing({ scene: 0, selection: 0 }));
    hook.rerender({ scene: 1 });
    const second = hook.result.current.node;
    expect(second).not.toBe(first);
    // The first scene's editor reports once more while it is destroyed.
    act(() => {
      hook.result.current.session.onLocalEdit();
      closing({ scene: 30, selection: 0 });
    });
    expect(hook.result.current.session.figures.get().counts.scene).toBe(0);
    act(() => void window.dispatchEvent(new Event('pagehide')));
    expect(structure.node(first)!.words).toBe(30);
    expect(structure.node(second)!.words).toBe(0);
  });
});
