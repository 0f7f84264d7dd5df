// The project's role held back, as a slow read of the project's card holds it:
// while `roleGate.held`, useRole answers with the loading view (a viewer, the
// text read only); once released, with the role the card gives.
//
//   vi.mock('../../lib/hooks/collab', async (actual) =>
//     (await import('./role-gate.fixture')).withRoleGate(await actual<typeof import('../../lib/hooks/collab')>()));
import { act } from '@testing-library/react';
import { useSyncExternalStore } from 'react';
import { expect, vi } from 'vitest';
import { LOADING_ROLE, type RoleView } from '../../lib/collab';
import type { Workspace } from '../../lib/workspace';

const listeners = new Set<() => void>();

export const roleGate = {
  held: false,
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => void listeners.delete(listener);
  },
  release(): void {
    roleGate.held = false;
    for (const listener of [...listeners]) listener();
  },
};

export function withRoleGate<Hooks extends { useRole: (projectId: string) => RoleView }>(real: Hooks): Hooks {
  return {
    ...real,
    useRole: (projectId: string) => {
      const held = useSyncExternalStore(roleGate.subscribe, () => roleGate.held);
      const role = real.useRole(projectId);
      return held ? LOADING_ROLE : role;
    },
  };
}

/**
 * Watches the texts `workspace` opens from now on. The wait it returns ends
 * once the page has asked for a text and every one asked for has reached it:
 * a page building its text without waiting for the role would show it by then.
 */
export function textsArriving(workspace: Workspace): () => Promise<void> {
  const open = vi.spyOn(workspace, 'openText');
  return async () => {
    await vi.waitFor(() => expect(open).toHaveBeenCalled());
    await act(async () => void (await Promise.all(open.mock.results.map((result) => result.value))));
  };
}
