import { MemoryStorage } from '@ombrail/storage';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useProject } from '../../lib/workspace/hooks';
import { WorkspaceProvider } from '../../lib/workspace/provider';
import { createWorkspace, type Workspace } from '../../lib/workspace/workspace';
import { useWritingSession } from './useWritingSession';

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
  const hook = renderHook(
    () => {
      const project = useProject(projectId);
      const node = project.structure?.scenesInOrder()[0]?.id ?? '';
      return { node, session: useWritingSession(projectId, node, project.structure) };
    },
    { wrapper },
  );
  await waitFor(() => expect(hook.result.current.node).not.toBe(''));
  await waitFor(() => expect(hook.result.current.session.today).toBeDefined());
  return { hook, record };
}

describe('useWritingSession', () => {
  it("shows the typed words at once and records them as today's words", async () => {
    const { hook, record } = await openScene();
    const session = () => hook.result.current.session;
    act(() => session().onCounts({ scene: 0, selection: 0 }));
    act(() => {
      session().onLocalEdit();
      session().onCounts({ scene: 42, selection: 3 });
    });
    expect(session().counts).toEqual({ scene: 42, selection: 3 });
    expect(session().pending).toBe(42);
    const before = session().today!.words;
    act(() => {
      window.dispatchEvent(new Event('pagehide'));
    });
    await waitFor(() => expect(session().today!.words).toBe(before + 42));
    expect(session().pending).toBe(0);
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
    expect(session().pending).toBe(0);
    expect(record).not.toHaveBeenCalled();
  });
});
