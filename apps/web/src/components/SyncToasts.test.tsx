import { I18nProvider } from '@ombrail/i18n/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { RouterProvider, createMemoryHistory, createRootRoute, createRoute, createRouter } from '@tanstack/react-router';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { WorkspaceEvents } from '../lib/local';
import { SyncNotices, type SyncNotice } from '../lib/sync';
import { WorkspaceProvider, type Workspace } from '../lib/workspace';
import { SyncToasts } from './SyncToasts';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

async function mount() {
  const notices = new SyncNotices();
  const workspace = { userId: 'u1', sync: {}, events: new WorkspaceEvents(), notices } as unknown as Workspace;
  const root = createRootRoute({
    component: () => (
      <QueryClientProvider client={new QueryClient()}>
        <WorkspaceProvider userId="u1" workspace={workspace}>
          <SyncToasts />
        </WorkspaceProvider>
      </QueryClientProvider>
    ),
  });
  const conflict = createRoute({ getParentRoute: () => root, path: '/p/$projectId/conflicts/$conflictId' });
  const router = createRouter({ routeTree: root.addChildren([conflict]), history: createMemoryHistory({ initialEntries: ['/'] }) });
  render(
    <I18nProvider locale="fr">
      <RouterProvider router={router} />
    </I18nProvider>,
  );
  await act(() => router.load());
  vi.useFakeTimers();
  const toasts = () => [...document.querySelectorAll('[role="region"] .om-toast-body')].map((toast) => toast.textContent?.replace(/[\u00a0\u202f]/g, ' '));
  return { router, toasts, send: (notice: SyncNotice) => act(() => notices.emit(notice)), wait: (ms: number) => act(() => vi.advanceTimersByTime(ms)) };
}

const merged = (deviceName: string | null): SyncNotice => ({ type: 'merged', projectId: 'p1', docName: 'doc:d', deviceName, blocks: 1 });
const conflict = (projectId: string, conflictIds: string[]): SyncNotice => ({ type: 'conflict', projectId, docName: 'doc:d', conflictIds });
const error = (projectId: string, code: string): SyncNotice => ({ type: 'error', projectId, code });

test.each<[string, SyncNotice[], number, string[]]>([
  ['two merges of one device make one toast, shown its full time after the second', [merged('Portable'), merged('Portable')], 5999, ['Modifications de Portable fusionnées']],
  ['an unknown device', [merged(null)], 0, ['Modifications d’un autre appareil fusionnées']],
  ['the fourth toast pushes the oldest out', [merged('A'), merged('B'), merged('C'), merged('D')], 0, ['Modifications de B fusionnées', 'Modifications de C fusionnées', 'Modifications de D fusionnées']],
  ['conflicts of one project accumulate their ids', [conflict('p1', ['a']), conflict('p1', ['a', 'b'])], 0, ['2 passages à résoudre Résoudre']],
  ['a conflict without ids and no toast before it', [conflict('p1', [])], 0, []],
  ['one toast per kind of refusal, whatever the project', [error('p1', 'quota_exceeded'), error('p2', 'quota_exceeded')], 0, ['Espace en ligne plein : vos modifications restent sur cet appareil']],
  ['an unknown refusal', [error('p1', 'teapot')], 0, ['Un document a été refusé par le serveur ; il reste sur cet appareil']],
  ['the most recent side kept', [{ type: 'lww', projectId: 'p', docName: 'doc:d', kept: 'remote', blocks: 1 }], 9999, ['La version la plus récente a été gardée ; l’autre est dans les versions']],
  ['an orphaned project', [{ type: 'project-orphaned', projectId: 'p' }], 0, ['Ce projet n’est plus accessible en ligne ; votre copie reste sur cet appareil']],
  [
    'notices the writer need not hear of',
    [
      { type: 'project-added', projectId: 'p' },
      { type: 'remote-applied', projectId: 'p', docNames: [] },
      { type: 'unauthorized' },
      { type: 'conflicts-changed', projectId: 'p' },
      { type: 'versions-changed', projectId: 'p', docName: 'doc:d' },
    ],
    0,
    [],
  ],
])('%s', async (_case, notices, after, expected) => {
  const { toasts, send, wait } = await mount();
  // The catalogue's no-break spaces read as spaces here.
  notices.forEach((notice, index) => {
    if (index > 0) wait(1000);
    send(notice);
  });
  wait(after);
  expect(toasts()).toEqual(expected);
  wait(20_001);
  expect(toasts()).toEqual([]);
});

test('the conflict link opens the first conflict and closes its toast; a closed toast stays closed', async () => {
  const { router, toasts, send, wait } = await mount();
  send(conflict('p1', ['a']));
  send(conflict('p1', ['a', 'b']));
  send(merged('X'));
  fireEvent.click(screen.getAllByRole('button', { name: 'Fermer' }).at(-1)!);
  expect(toasts()).toEqual(['2 passages à résoudre Résoudre']);
  vi.useRealTimers();
  await act(async () => {
    fireEvent.click(screen.getByRole('link', { name: 'Résoudre' }));
    await new Promise((resolve) => setTimeout(resolve, 20));
  });
  expect(router.state.location.pathname).toBe('/p/p1/conflicts/a');
  expect(toasts()).toEqual([]);
  void wait;
});
