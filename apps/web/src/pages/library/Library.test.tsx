import type { ApiClient, User } from '@ombrail/api-client';
import { MemoryStorage, type ProjectRecord } from '@ombrail/storage';
import { ProjectCard } from '@ombrail/ui';
import { act, cleanup, fireEvent, screen, within } from '@testing-library/react';
import { useReducer, type ReactElement } from 'react';
import { afterEach, expect, test, vi, type MockInstance } from 'vitest';
import { FRAME_KEY } from '../../lib/last-frame';
import { createStartPlan } from '../../lib/start';
import { preopenWorkspace } from '../../lib/workspace';
import { webPlatform } from '../../lib/platform/web';
import { forgetLastUser, rememberLastUser } from '../../lib/session';
import { createWorkspace, type Workspace } from '../../lib/workspace/workspace';
import { mountInLayout } from '../../project/pages.fixture';
import { LibraryPage } from './Library';
import { LibraryFrame } from './LibraryFrame';
import { screenful } from './Shelves';

// Counts the cards drawn, to show that a search draws none again.
vi.mock('@ombrail/ui', async (original) => {
  const ui = await original<typeof import('@ombrail/ui')>();
  return { ...ui, ProjectCard: vi.fn(ui.ProjectCard) };
});

const DAY = 86_400_000;
const user = { id: 'u1', name: 'Ada', email: 'ada@example.test', email_verified: true } as User;
const made: Workspace[] = [];

afterEach(async () => {
  cleanup();
  for (const workspace of made.splice(0)) await workspace.close().catch(() => undefined);
});

async function mount(setup: (workspace: Workspace) => Promise<void>, wrap?: (workspace: Workspace) => Workspace, storage = new MemoryStorage()) {
  const real = createWorkspace('u1', storage, { releaseGraceMs: 0 });
  made.push(real);
  await setup(real);
  const workspace = wrap ? wrap(real) : real;
  await mountInLayout(() => <LibraryPage />, workspace, 'fr', { user, api: {} as ApiClient });
  return { workspace: real };
}

const newBook = (workspace: Workspace, title: string) =>
  workspace.createProject({ title, subtitle: '', type: 'novel', language: 'fr', wordGoal: null, deadline: null, coverTone: 'blue' });

test('a list read before the page draws the shelves in its first frame', async () => {
  const storage = new MemoryStorage();
  const earlier = createWorkspace('u1', storage, { releaseGraceMs: 0 });
  made.push(earlier);
  await newBook(earlier, 'Les Ombres');
  await earlier.flush();
  // The store's list never answers the page itself: only the list read at the start can draw the card.
  await mount(
    (workspace) => workspace.listProjects().then(() => undefined),
    (workspace) => ({ ...workspace, listProjects: () => new Promise<never>(() => {}) }),
    storage,
  );
  expect(screen.getByRole('heading', { name: 'Les Ombres' })).toBeTruthy();
});

const tab = (name: RegExp) => act(async () => fireEvent.click(screen.getByRole('tab', { name })));

test('a library whose projects are all binned starts the first book, and the bin lists them under its notice', async () => {
  await mount(async (workspace) => {
    await workspace.trashProject(await newBook(workspace, 'Les Ombres'));
  });
  expect(await screen.findByText('Votre premier livre commence ici')).toBeTruthy();
  const head = document.querySelector('.om-phead') as HTMLElement;
  expect(within(head).getByRole('link', { name: 'Nouveau projet' }).getAttribute('href')).toBe('/onboarding');
  await tab(/Corbeille/);
  const panel = screen.getByRole('tabpanel');
  const text = panel.textContent ?? '';
  expect(text.indexOf('Les projets restent 30 jours')).toBeLessThan(text.indexOf('Les Ombres'));
  expect(text.indexOf('Les projets restent 30 jours')).toBeGreaterThanOrEqual(0);
});

test('a search with no match inside the bin shows the search empty state', async () => {
  await mount(async (workspace) => {
    await workspace.trashProject(await newBook(workspace, 'Les Ombres'));
  });
  await screen.findByText('Votre premier livre commence ici');
  await tab(/Corbeille/);
  await act(async () => fireEvent.change(screen.getByRole('searchbox'), { target: { value: 'lumière' } }));
  // The shelves follow the box once it has painted the key.
  expect(await within(screen.getByRole('tabpanel')).findByText('Aucun projet ne correspond à « lumière »')).toBeTruthy();
  expect(screen.queryByText('La corbeille est vide')).toBeNull();
});

test('a second action asked for while one runs does nothing', async () => {
  let release!: () => void;
  const gate = new Promise<void>((resolve) => (release = resolve));
  const duplicateProject = vi.fn();
  const { workspace } = await mount(
    async (ws) => void (await newBook(ws, 'Les Ombres')),
    (ws) => ({
      ...ws,
      duplicateProject: duplicateProject.mockImplementation(async (id: string, patch?: { title?: string }) => {
        await gate;
        return ws.duplicateProject(id, patch);
      }),
    }),
  );
  const duplicate = async () => {
    const menu = await screen.findByRole('button', { name: /^Actions pour «\sLes Ombres\s»$/ });
    await act(async () => fireEvent.click(menu));
    await act(async () => fireEvent.click(screen.getByRole('menuitem', { name: 'Dupliquer' })));
  };
  await duplicate();
  await duplicate();
  await act(async () => release());
  expect(await screen.findByText('« Les Ombres » a été dupliqué.')).toBeTruthy();
  expect(duplicateProject).toHaveBeenCalledTimes(1);
  const titles = (await workspace.listProjects()).map((p) => p.title).sort();
  expect(titles).toEqual(['Les Ombres', 'Les Ombres (copie)']);
});

test('the resume card keeps the day the project was last opened after it opens the project', async () => {
  // The page's reads of the list, apart from this test's own.
  let pageReads!: MockInstance<Workspace['listProjects']>;
  let stored!: Workspace['listProjects'];
  await mount(async (ws) => {
    const id = await newBook(ws, 'Les Ombres');
    const card = (await ws.listProjects()).find((p) => p.id === id) as ProjectRecord;
    await ws.storage.putProject({ ...card, openedAt: Date.now() - 2 * DAY });
    stored = ws.listProjects.bind(ws);
    pageReads = vi.spyOn(ws, 'listProjects');
  });
  const resume = await screen.findByText('Reprendre');
  const card = resume.parentElement as HTMLElement;
  const opened = (list: ProjectRecord[]) => (list[0]!.openedAt ?? 0) > Date.now() - DAY;
  await vi.waitFor(async () => expect(opened(await stored())).toBe(true));
  // The page has read the list since, and drawn what it read.
  await act(() => vi.waitFor(async () => expect((await Promise.all(pageReads.mock.results.map((read) => read.value))).some(opened)).toBe(true)));
  expect(card.textContent).not.toContain('maintenant');
  expect(card.textContent).toContain(String(new Date(Date.now() - 2 * DAY).getDate()));
});

test('a library longer than a screenful draws its first cards at once, then every other one', async () => {
  await mount(async (workspace) => {
    for (let i = 0; i < screenful('grid') + 2; i += 1) await newBook(workspace, `Livre ${i}`);
  });
  await vi.waitFor(() => expect(document.querySelectorAll('.om-pcard')).toHaveLength(screenful('grid') + 2));
  const titles = [...document.querySelectorAll('.om-pcard-title')].map((title) => title.textContent);
  expect(new Set(titles).size).toBe(screenful('grid') + 2);
});

test('a search shows only the matching cards and draws none of them again, nor the others when it is cleared', async () => {
  const titles = ['Élève', 'Les Ombres', 'La Relève'];
  await mount(async (workspace) => {
    for (const title of titles) await newBook(workspace, title);
  });
  // Headings of hidden cards are not in the accessibility tree.
  const shown = () => screen.queryAllByRole('heading', { level: 3 }).map((heading) => heading.textContent).sort();
  await vi.waitFor(() => expect(shown()).toHaveLength(3));
  const drawn = vi.mocked(ProjectCard).mock.calls.length;
  const cases: [string, string[]][] = [
    ['eleve', ['Élève', 'La Relève']],
    ['OMBRES ', ['Les Ombres']],
    ['', titles],
  ];
  for (const [query, expected] of cases) {
    await act(async () => fireEvent.change(screen.getByRole('searchbox'), { target: { value: query } }));
    await vi.waitFor(() => expect(shown(), query).toEqual([...expected].sort()));
  }
  expect(vi.mocked(ProjectCard).mock.calls.length).toBe(drawn);
});

test('a shelf drawn in full stays whole when its list changes: a writer scrolled down keeps their place', async () => {
  const count = screenful('grid') + 2;
  const ids: string[] = [];
  const { workspace } = await mount(async (ws) => {
    for (let i = 0; i < count; i += 1) ids.push(await newBook(ws, `Livre ${i}`));
  });
  const cards = () => document.querySelectorAll('.om-pcard').length;
  await vi.waitFor(() => expect(cards()).toBe(count));
  // Every card taken out of the page, however soon it comes back.
  let removed = 0;
  const isCard = (node: Node) => node instanceof Element && (node.matches('.om-pcard') || node.querySelector('.om-pcard') !== null);
  const observer = new MutationObserver((records) => {
    for (const record of records) removed += [...record.removedNodes].filter(isCard).length;
  });
  observer.observe(document.body, { childList: true, subtree: true });
  await act(() => workspace.setArchived(ids[0]!, true));
  await vi.waitFor(() => expect(cards()).toBe(count - 1));
  observer.disconnect();
  expect(removed).toBe(1);
});

test('a list read again with the same records (a sync) draws no card again; a changed record draws its own card alone', async () => {
  const { workspace } = await mount(async (ws) => {
    for (const title of ['Le Phare', 'Les Ombres', 'La Digue']) await newBook(ws, title);
  });
  await vi.waitFor(() => expect(document.querySelectorAll('.om-pcard')).toHaveLength(3));
  const drawn = () => vi.mocked(ProjectCard).mock.calls.length;
  const before = drawn();
  const reads = vi.spyOn(workspace, 'listProjects');
  await act(async () => workspace.events.emit('projects'));
  await vi.waitFor(() => expect(reads).toHaveBeenCalled());
  await act(() => reads.mock.results[0]!.value);
  expect(drawn()).toBe(before);
  // A project opened: its record reads differently, the others' the same.
  const [first] = await workspace.listProjects();
  await act(() => workspace.touchProject(first!.id));
  const redrawn = () => new Set(vi.mocked(ProjectCard).mock.calls.slice(before).map(([props]) => props.p.title));
  await vi.waitFor(() => expect(redrawn()).toEqual(new Set([first!.title])));
});

test('a view chosen while the stored one is still on its way stays', async () => {
  let arrive = () => {};
  let asked = false;
  await mount(async (workspace) => {
    await newBook(workspace, 'Les Ombres');
    const read = workspace.storage.getSetting.bind(workspace.storage);
    vi.spyOn(workspace.storage, 'getSetting').mockImplementation((key) =>
      key === 'library.view' ? new Promise((resolve) => ((asked = true), (arrive = () => resolve('grid')))) : read(key),
    );
  });
  await screen.findByRole('radio', { name: 'Liste' });
  expect(asked).toBe(true);
  await act(async () => fireEvent.click(screen.getByRole('radio', { name: 'Liste' })));
  await act(async () => arrive());
  expect(screen.getByRole('radio', { name: 'Liste' }).getAttribute('aria-checked')).toBe('true');
  expect(document.querySelector('.om-pcard--row')).not.toBeNull();
});

// Tags and classes, all the way down: what decides the boxes' sizes.
const shape = (e: Element): string => `${e.tagName.toLowerCase()}.${[...e.classList].sort().join('.')}(${[...e.children].map(shape).join(',')})`;

test("the library's frame draws the page head as the page does, so the page arriving moves nothing", async () => {
  const drawn = async (page: () => ReactElement) => {
    await mountInLayout(page, createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0 }), 'fr', { user: { ...user, email_verified: false }, api: {} as ApiClient });
    const column = document.querySelector('.om-app .om-wrap')!;
    const found = { head: shape(column.querySelector('.om-phead')!), notice: column.querySelector('.om-phead + *')?.textContent };
    cleanup();
    return found;
  };
  const frame = await drawn(() => <LibraryFrame />);
  expect(frame.notice).toContain('Vérifiez votre adresse e-mail');
  expect(frame).toEqual(await drawn(() => <LibraryPage />));
});

test("before the workspace, the frame draws the shelves read from the store opened ahead, and keeps them for the next start", async () => {
  const storage = new MemoryStorage();
  const earlier = createWorkspace('u1', storage, { releaseGraceMs: 0 });
  made.push(earlier);
  await newBook(earlier, 'Les Ombres');
  await new Promise((resolve) => setTimeout(resolve, 5));
  await newBook(earlier, 'Le Phare');
  await storage.setSetting('library.view', 'list');
  // Today's figures are the page's own read, drawn once there: none here, so that the boxes compare.
  await earlier.setPreferences({ dailyGoal: null });
  await earlier.flush();
  // A page marked with its build (its first script draws kept frames), for the account last signed in.
  const mark = Object.assign(document.createElement('script'), { type: 'text/plain' });
  mark.dataset['build'] = 'b1';
  document.head.append(mark);
  rememberLastUser({ ...user, locale: 'fr', timezone: 'Europe/Paris', role: 'user', created_at: '2026-01-01T00:00:00Z', has_password: true, two_factor_enabled: false, identities: [] });
  // The page's root is where the page draws: here, the container the test renders in.
  const byId = document.getElementById.bind(document);
  vi.spyOn(document, 'getElementById').mockImplementation((id) => (id === 'root' ? document.body.firstElementChild as HTMLElement | null : byId(id)));
  try {
    const start = createStartPlan();
    preopenWorkspace(start, { ...webPlatform, openStorage: async () => storage }, 'u1');
    // The workspace's code waits for the frame's shelves, as at a start on the library.
    start.setFirstScreen(start.shelves.drawn);
    const order: string[] = [];
    const loaded = start.afterFirstScreen(async () => void order.push('workspace code'));
    const write = localStorage.setItem.bind(localStorage);
    vi.spyOn(localStorage, 'setItem').mockImplementation((key, value) => {
      if (key === FRAME_KEY) order.push('picture');
      write(key, value);
    });
    // The page's own workspace knows nothing: only the store opened ahead can draw the cards.
    await mountInLayout(() => <LibraryFrame />, createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0 }), 'fr', { user, api: {} as ApiClient, start });
    const titles = () => [...document.querySelectorAll('.om-pcard-title')].map((title) => title.textContent);
    await vi.waitFor(() => expect(titles()).toEqual(['Le Phare', 'Les Ombres']));
    await start.shelves.drawn;
    await loaded;
    // In the stored view, and nothing in it acts yet.
    expect(document.querySelectorAll('.om-pcard--row')).toHaveLength(2);
    expect(document.querySelector('.om-pcard')!.closest('[inert]')).not.toBeNull();
    expect(document.querySelector('.om-phead')!.textContent).toMatch(/2 projets/);
    // The next start's picture is the frame with its shelves, never an empty, loading one.
    await vi.waitFor(() => expect(localStorage.getItem(FRAME_KEY)).not.toBeNull());
    const kept = JSON.parse(localStorage.getItem(FRAME_KEY)!) as { html: string };
    expect(kept.html).not.toContain('aria-busy="true"');
    expect(kept.html).toMatch(/Le Phare.*Les Ombres/);
    // Its writing waits for the workspace's code to be asked for: that code loads meanwhile.
    expect(order).toEqual(['workspace code', 'picture']);
    // The page arriving in its place moves nothing: the same boxes all the way down.
    const frame = shape(document.querySelector('.om-app .om-wrap')!);
    cleanup();
    // Its first mount draws the stored view the start read, before its own read answers.
    await mountInLayout(() => <LibraryPage />, earlier, 'fr', { user, api: {} as ApiClient, start });
    await vi.waitFor(() => expect(titles()).toEqual(['Le Phare', 'Les Ombres']));
    expect(document.querySelectorAll('.om-pcard--row')).toHaveLength(2);
    expect(shape(document.querySelector('.om-app .om-wrap')!)).toBe(frame);
  } finally {
    vi.restoreAllMocks();
    mark.remove();
    forgetLastUser();
  }
});

test('shelves read before the frame mounts are in its first drawing: it never draws an empty shelf in their place', async () => {
  const storage = new MemoryStorage();
  const earlier = createWorkspace('u1', storage, { releaseGraceMs: 0 });
  made.push(earlier);
  await newBook(earlier, 'Le Phare');
  await earlier.flush();
  const start = createStartPlan();
  preopenWorkspace(start, { ...webPlatform, openStorage: async () => storage }, 'u1');
  await start.shelves.read('u1')!.shelves;
  const loading: Element[] = [];
  const watch = new MutationObserver(() => loading.push(...document.querySelectorAll('.om-app [aria-busy="true"]')));
  watch.observe(document.body, { childList: true, subtree: true });
  try {
    await mountInLayout(() => <LibraryFrame />, createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0 }), 'fr', { user, api: {} as ApiClient, start });
    await vi.waitFor(() => expect([...document.querySelectorAll('.om-pcard-title')].map((title) => title.textContent)).toEqual(['Le Phare']));
    expect(loading).toEqual([]);
  } finally {
    watch.disconnect();
  }
});

test('the workspace opening between the frame drawing its shelves and its paint still leaves them as the next start\'s picture', async () => {
  const storage = new MemoryStorage();
  const earlier = createWorkspace('u1', storage, { releaseGraceMs: 0 });
  made.push(earlier);
  await newBook(earlier, 'Le Phare');
  await earlier.flush();
  localStorage.removeItem(FRAME_KEY);
  const mark = Object.assign(document.createElement('script'), { type: 'text/plain' });
  mark.dataset['build'] = 'b1';
  document.head.append(mark);
  rememberLastUser({ ...user, locale: 'fr', timezone: 'Europe/Paris', role: 'user', created_at: '2026-01-01T00:00:00Z', has_password: true, two_factor_enabled: false, identities: [] });
  const byId = document.getElementById.bind(document);
  vi.spyOn(document, 'getElementById').mockImplementation((id) => (id === 'root' ? (document.body.firstElementChild as HTMLElement | null) : byId(id)));
  // The frame's paint is held, as on a machine too busy to paint before the workspace opens.
  const paints: FrameRequestCallback[] = [];
  vi.spyOn(window, 'requestAnimationFrame').mockImplementation((run) => paints.push(run));
  let redraw: () => void = () => undefined;
  function Drawn() {
    [, redraw] = useReducer((count: number) => count + 1, 0);
    return <LibraryFrame />;
  }
  try {
    const start = createStartPlan();
    preopenWorkspace(start, { ...webPlatform, openStorage: async () => storage }, 'u1');
    await mountInLayout(() => <Drawn />, createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0 }), 'fr', { user, api: {} as ApiClient, start });
    await vi.waitFor(() => expect([...document.querySelectorAll('.om-pcard-title')].map((title) => title.textContent)).toEqual(['Le Phare']));
    start.workspaceOpened();
    act(() => redraw());
    expect(document.querySelector('.om-pcard-title')?.textContent).toBe('Le Phare');
    act(() => paints.splice(0).forEach((paint) => paint(0)));
    await start.shelves.drawn;
    await vi.waitFor(() => expect(localStorage.getItem(FRAME_KEY)).toContain('Le Phare'));
  } finally {
    vi.restoreAllMocks();
    mark.remove();
    forgetLastUser();
  }
});

test('the rail’s project entries open the project last opened, « Recherche » its research page', async () => {
  const workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0 });
  made.push(workspace);
  const older = await newBook(workspace, 'Ancien');
  const last = await newBook(workspace, 'Le Port');
  await workspace.openProject(older).then((open) => open.release());
  await workspace.openProject(last).then((open) => open.release());
  const { router } = await mountInLayout(() => <LibraryPage />, workspace, 'fr', { user, api: {} as ApiClient });
  const rail = within(screen.getByRole('navigation', { name: 'Navigation principale' }));
  await act(async () => rail.getByRole('link', { name: 'Recherche' }).click());
  await vi.waitFor(() => expect(router.state.location.pathname).toBe(`/p/${last}/research`));
});
