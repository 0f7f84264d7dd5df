import type { User } from '@ombrail/api-client';
import { can, textModeFor, type CollabRole, type PresenceEntry, type PresenceSession } from '@ombrail/core';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Member } from '../../../lib/collab';
import type { MembersApi, PresenceView, RoleView } from '../../../lib/collab/contract';
import { ME_KEY } from '../../../lib/session';
import { useCollabText } from './useCollabText';

// The project's role, presence and members as the collaboration service would give them.
const world = vi.hoisted(() => ({
  role: 'owner' as string,
  others: [] as unknown[],
  members: undefined as unknown[] | undefined,
  session: null as unknown,
  wake: (() => undefined) as () => void,
}));
vi.mock('../../../lib/hooks/collab', () => ({
  useRole: (): RoleView => {
    // The card not read yet: the hook's loading view.
    if (world.role === 'loading') return { role: 'viewer', can: () => false, textMode: 'read', loading: true };
    const role = world.role as CollabRole;
    return { role, can: (action) => can(role, action), textMode: textModeFor(role), loading: false };
  },
  usePresence: (): PresenceView => ({
    others: world.others as PresenceEntry[],
    onDoc: () => [],
    active: world.others.length > 0,
    session: world.session as PresenceSession | null,
    wake: world.wake,
  }),
  useMembers: () => ({ data: world.members as Member[] | undefined }) as MembersApi,
}));

afterEach(cleanup);

function wrapper({ children }: { children?: ReactNode }) {
  const client = new QueryClient();
  client.setQueryData(ME_KEY, { id: 'u1', name: 'Ada' } as User);
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

const entry = (id: string, name: string, docName: string | null, typing: boolean): PresenceEntry => ({
  user: { id, name, role: 'coauthor', color: 'presence-2' },
  deviceId: `${id}-device`,
  docName,
  awareness: null,
  typing,
  lastSeenAt: 0,
});

describe('useCollabText', () => {
  it.each([
    { role: 'owner', trashed: false, mode: 'direct', locked: false, comment: true },
    { role: 'editor', trashed: false, mode: 'tracked', locked: true, comment: true },
    { role: 'beta_reader', trashed: false, mode: 'comment', locked: false, comment: true },
    { role: 'viewer', trashed: false, mode: 'read', locked: false, comment: false },
    { role: 'owner', trashed: true, mode: 'read', locked: false, comment: false },
    // Not known yet: no mode to build the text in, unless the trash makes it read whatever the role.
    { role: 'loading', trashed: false, mode: null, locked: false, comment: false },
    { role: 'loading', trashed: true, mode: 'read', locked: false, comment: false },
  ])('$role, trashed $trashed: $mode', ({ role, trashed, mode, locked, comment }) => {
    world.role = role;
    const { result } = renderHook(() => useCollabText('p1', 'd1', trashed), { wrapper });
    expect(result.current).toMatchObject({ textMode: mode, trackLocked: locked, canComment: comment });
    world.role = 'owner';
  });

  it('lists each present member once and the members typing in this text only, never the writer’s own other device', () => {
    world.others = [
      entry('u1', 'Ada', 'doc:d1', true),
      entry('u2', 'Léa', 'doc:d1', true),
      entry('u3', 'Noé', 'doc:d2', true),
      entry('u2', 'Léa (tablette)', 'doc:d1', false),
      entry('u4', 'Yves', 'doc:d1', false),
    ];
    const { result, rerender } = renderHook(({ docId }: { docId: string | null }) => useCollabText('p1', docId), {
      wrapper,
      initialProps: { docId: 'd1' as string | null },
    });
    expect(result.current.people.map((person) => person.name)).toEqual(['Léa', 'Noé', 'Yves']);
    expect(result.current.people[0]).toEqual({ name: 'Léa', color: 'presence-2', online: true });
    expect(result.current.typing).toEqual(['Léa']);
    rerender({ docId: null });
    expect(result.current.typing).toEqual([]);
    world.others = [];
  });

  it("takes the caret's colour from the members list, presence-1 without it, and keeps the object", () => {
    const { result, rerender } = renderHook(() => useCollabText('p1', 'd1'), { wrapper });
    expect(result.current.caretUser).toEqual({ id: 'u1', name: 'Ada', color: 'presence-1' });
    world.members = [{ user_id: 'u1', name: 'Ada', color: 'presence-3', role: 'owner', email: null, last_seen_at: null }];
    rerender();
    const coloured = result.current.caretUser;
    expect(coloured).toEqual({ id: 'u1', name: 'Ada', color: 'presence-3' });
    world.members = [...world.members];
    rerender();
    expect(result.current.caretUser).toBe(coloured);
    world.members = undefined;
  });

  it('makes the open text the active one at once, and none when the screen leaves', () => {
    const session = { setActiveDoc: vi.fn(), noteTyping: vi.fn() };
    world.session = session;
    world.wake = vi.fn();
    const { result, rerender, unmount } = renderHook(({ docId }: { docId: string }) => useCollabText('p1', docId), {
      wrapper,
      initialProps: { docId: 'd1' },
    });
    expect(session.setActiveDoc.mock.calls).toEqual([['doc:d1']]);
    expect(world.wake).toHaveBeenCalledTimes(1);
    const onLocalEdit = result.current.onLocalEdit;
    rerender({ docId: 'd2' });
    expect(session.setActiveDoc.mock.calls).toEqual([['doc:d1'], [null], ['doc:d2']]);
    expect(world.wake).toHaveBeenCalledTimes(2);
    expect(result.current.onLocalEdit).toBe(onLocalEdit);
    onLocalEdit();
    expect(session.noteTyping).toHaveBeenCalledOnce();
    unmount();
    expect(session.setActiveDoc).toHaveBeenLastCalledWith(null);
    world.session = null;
  });
});
