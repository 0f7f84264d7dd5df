import { REMOTE_ORIGIN, type ProjectStructure } from '@ombrail/core';
import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { PlatformProvider, webPlatform, type Platform } from '../../../lib/platform';
import type { Workspace } from '../../../lib/workspace/workspace';
import { FocusPage } from './Focus';
import { closeWorkspaces, localWorkspace, mountProject } from '../../../project/pages.fixture';
import { mountedEditor as mounted, recordingsOf } from '../render.fixture';
import { roleGate, textsArriving } from '../role-gate.fixture';

// Each call of the scene editor's render: a redraw of the text; and each
// scene count it reports, so that a test can wait for one.
const editorRenders = vi.hoisted(() => ({ count: 0, reported: [] as number[] }));
vi.mock('@ombrail/editor', async (actual) => {
  const { countingRenders } = await import('../render.fixture');
  const { createElement } = await import('react');
  const counted = countingRenders(await actual<typeof import('@ombrail/editor')>(), 'SceneEditor', editorRenders);
  const Counted = counted.SceneEditor;
  const Reporting = (props: Parameters<typeof Counted>[0]) =>
    createElement(Counted, {
      ...props,
      onCounts: (counts) => {
        editorRenders.reported.push(counts.scene);
        props.onCounts?.(counts);
      },
    });
  return { ...counted, SceneEditor: Reporting };
});

// Every render of the focus screen's sync indicator: the screen redrawn redraws it.
const indicatorRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock('@ombrail/ui', async (actual) => {
  const { countingRenders } = await import('../render.fixture');
  return countingRenders(await actual<typeof import('@ombrail/ui')>(), 'SyncIndicator', indicatorRenders);
});

// The role held back while `roleGate.held` says so.
vi.mock('../../../lib/hooks/collab', async (actual) => (await import('../role-gate.fixture')).withRoleGate(await actual<typeof import('../../../lib/hooks/collab')>()));

afterEach(async () => {
  roleGate.release();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  await closeWorkspaces();
});

interface Book {
  workspace: Workspace;
  projectId: string;
  structure: ProjectStructure;
  scene: string;
  docId: string;
}

/** A project whose first scene sits in a chapter, plus what the cases need. */
async function book(): Promise<Book> {
  const workspace = localWorkspace();
  const projectId = await workspace.createProject({ title: 'Nuit', type: 'novel', language: 'fr' });
  const { structure } = await workspace.openProject(projectId);
  const { manuscript } = structure.roots();
  const chapter = structure.addNode({ type: 'chapter', title: 'Un', position: { parentId: manuscript } });
  const scene = structure.addNode({ type: 'scene', title: 'Le quai', position: { parentId: chapter } });
  return { workspace, projectId, structure, scene, docId: structure.node(scene)!.docId! };
}

async function focus(at: Book, nodeId = at.scene) {
  const mounted = await mountProject(`/p/${at.projectId}/n/${nodeId}/focus`, at.workspace, {
    others: { 'n/$nodeId/focus': (params) => <FocusPage projectId={params['projectId']!} nodeId={params['nodeId']!} /> },
  });
  return { ...mounted, path: () => mounted.router.state.location.pathname };
}

const opened = () => screen.findByRole('textbox');

describe('FocusPage: what it opens', () => {
  it.each<[string, (at: Book) => string]>([
    ['a chapter', (at) => at.structure.node(at.scene)!.parentId!],
    ['a trashed scene', (at) => (at.structure.trashNode(at.scene), at.scene)],
    ['a research folder', (at) => at.structure.addNode({ type: 'folder', title: 'Docs', position: { parentId: at.structure.roots().research } })],
  ])('replaces the focus address of %s by its editor address', async (_, pick) => {
    const at = await book();
    const nodeId = pick(at);
    const { router, path } = await focus(at, nodeId);
    await waitFor(() => expect(path()).toBe(`/p/${at.projectId}/n/${nodeId}`));
    // Replaced: going back does not return to focus mode.
    expect(router.history.length).toBe(1);
  });

  it.each([
    ['a malformed project', (at: Book) => `/p/NOT-AN-ID/n/${at.scene}/focus`, 'Project not found'],
    ['a malformed node', (at: Book) => `/p/${at.projectId}/n/..%2F..%2Fetc/focus`, 'Item not found'],
    ['a missing node', (at: Book) => `/p/${at.projectId}/n/${'0'.repeat(26)}/focus`, 'Item not found'],
    ['a missing project', (at: Book) => `/p/${'0'.repeat(26)}/n/${at.scene}/focus`, 'Project not found'],
  ])('shows the not-found screen for %s', async (_, address, heading) => {
    const at = await book();
    await mountProject(address(at), at.workspace, {
      others: { 'n/$nodeId/focus': (params) => <FocusPage projectId={params['projectId']!} nodeId={params['nodeId']!} /> },
    });
    expect((await screen.findByRole('heading', { level: 1 })).textContent).toBe(heading);
  });
});

describe('FocusPage: the screen', () => {
  it('shows the caption, the title, the state of the sync and the day against the goal', async () => {
    const at = await book();
    await focus(at);
    await opened();
    expect(document.querySelector('.om-focus-top')!.textContent).toContain('Nuit · Un · Le quai');
    expect(document.title).toContain('Focus mode: Le quai');
    // A workspace without an account server is offline, its writes kept here.
    expect(document.querySelector('.om-focus-top .om-sync')!.textContent).toBe('Offline · saved here');
    expect(screen.getByRole('toolbar', { name: 'Focus mode' }).textContent).toContain('0 / 1,500');
    expect(document.activeElement).toBe(screen.getByRole('textbox'));
  });

  it('builds the text once the role is known, so that it takes the caret', async () => {
    const at = await book();
    roleGate.held = true;
    const arrived = textsArriving(at.workspace);
    await focus(at);
    await screen.findByText('Opening the text…');
    await arrived();
    expect(screen.queryByRole('textbox')).toBeNull();
    act(() => roleGate.release());
    const text = await opened();
    await waitFor(() => expect(document.activeElement).toBe(text));
    expect(text.getAttribute('aria-readonly')).toBe('false');
  });

  it('counts down, starts the break after 0:01 and announces it, without redrawing the text', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const at = await book();
    await focus(at);
    await opened();
    const bar = () => screen.getByRole('toolbar', { name: 'Focus mode' }).textContent;
    expect(bar()).toContain('25:00');
    expect(screen.getByText('25 min writing session.')).toBeTruthy();
    const drawn = editorRenders.count;
    act(() => void vi.advanceTimersByTime((25 * 60 - 1) * 1000));
    expect(bar()).toContain('0:01');
    act(() => void vi.advanceTimersByTime(1000));
    expect(bar()).toContain('5:00');
    expect(screen.getByText('5 min break.')).toBeTruthy();
    expect(editorRenders.count).toBe(drawn);
  });

  it('draws the words the writer adds in the bar alone: neither the screen nor the text redraws', async () => {
    const at = await book();
    await focus(at);
    await opened();
    const bar = () => screen.getByRole('toolbar', { name: 'Focus mode' }).textContent;
    const [screenBefore, textBefore] = [indicatorRenders.count, editorRenders.count];
    act(() => void mounted().commands.focus('end'));
    for (const word of ['Il ', 'pleuvait ', 'sur ', 'le ', 'quai.']) act(() => void mounted().commands.insertContent(word));
    await waitFor(() => expect(bar()).toContain('5 / 1,500'));
    expect([indicatorRenders.count, editorRenders.count]).toEqual([screenBefore, textBefore]);
  });

  it("draws each new figure of today's words in the bar alone: the screen does not redraw", async () => {
    const at = await book();
    const recordings = recordingsOf(at.workspace);
    // Before the page: the session's recording clock is a fake one.
    vi.useFakeTimers({ shouldAdvanceTime: true });
    await focus(at);
    await opened();
    const bar = () => screen.getByRole('toolbar', { name: 'Focus mode' }).textContent;
    const screenBefore = indicatorRenders.count;
    act(() => void mounted().commands.focus('end'));
    // A word a second: three recordings, and never the quiet time after which the scene's words reach the structure.
    for (let second = 1; second <= 16; second += 1) {
      act(() => void mounted().commands.insertContent(' mot'));
      await act(async () => void vi.advanceTimersByTime(1_000));
    }
    await waitFor(() => expect(recordings).toHaveLength(3));
    await act(() => Promise.all(recordings));
    expect((await act(() => at.workspace.today())).words).toBe(15);
    expect(bar()).toContain('16 / 1,500');
    expect(indicatorRenders.count).toBe(screenBefore);
  });

  it('records the typed words, and none of the 200 that another device adds to the open scene', async () => {
    const at = await book();
    const record = vi.spyOn(at.workspace, 'recordWriting');
    await focus(at);
    await opened();
    const text = await at.workspace.openText(at.projectId, at.docId);
    const other = new Y.Doc();
    Y.applyUpdate(other, Y.encodeStateAsUpdate(text.doc));
    const before = Y.encodeStateVector(other);
    other.transact(() => {
      const paragraph = new Y.XmlElement('paragraph');
      paragraph.insert(0, [new Y.XmlText(Array.from({ length: 200 }, (_, i) => `mot${i}`).join(' '))]);
      other.getXmlFragment('content').insert(0, [paragraph]);
    });
    act(() => Y.applyUpdate(text.doc, Y.encodeStateAsUpdate(other, before), REMOTE_ORIGIN));
    await waitFor(() => expect(mounted().getText()).toContain('mot199'));
    // Counted apart from the typing below: the 200 words have reached the tally.
    await waitFor(() => expect(editorRenders.reported.at(-1)).toBe(200));
    const bar = () => screen.getByRole('toolbar', { name: 'Focus mode' }).textContent;
    expect(bar()).toContain('0 / 1,500');

    act(() => {
      mounted().commands.focus('end');
      mounted().commands.insertContent(' Il pleuvait encore.');
    });
    await waitFor(() => expect(bar()).toContain('3 / 1,500'));
    act(() => void window.dispatchEvent(new Event('pagehide')));
    await waitFor(() => expect(record).toHaveBeenCalled());
    expect(record.mock.calls.reduce((sum, call) => sum + call[1], 0)).toBe(3);
    expect(at.structure.node(at.scene)!.words).toBe(203);
    await text.release();
  });
});

describe('FocusPage: leaving', () => {
  const escape = (init: KeyboardEventInit = {}, target: EventTarget = document.activeElement ?? document.body) => {
    const event = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true, ...init });
    act(() => void target.dispatchEvent(event));
  };

  it('stays for an Escape that a menu, a dialog, another control or a composition took, and leaves on the next', async () => {
    const at = await book();
    const { path } = await focus(at);
    await opened();
    const focusPath = path();
    const text = screen.getByRole('textbox');
    // The editor's list is open when the key is pressed (the text prevents the default of every Escape).
    const list = document.createElement('div');
    list.className = 'om-se-pop';
    document.body.append(list);
    escape({}, text);
    list.remove();
    escape({ isComposing: true }, text);
    const dialog = document.createElement('div');
    dialog.setAttribute('role', 'dialog');
    const field = document.createElement('input');
    dialog.append(field);
    document.body.append(dialog);
    escape({}, field);
    dialog.remove();
    const control = document.createElement('button');
    document.body.append(control);
    control.addEventListener('keydown', (event) => event.preventDefault(), { once: true });
    escape({}, control);
    control.remove();
    expect(path()).toBe(focusPath);
    escape({}, text);
    await waitFor(() => expect(path()).toBe(`/p/${at.projectId}/n/${at.scene}`));
  });

  it('the exit button leaves too', async () => {
    const at = await book();
    const { path } = await focus(at);
    await opened();
    fireEvent.click(screen.getByRole('button', { name: /Exit/ }));
    await waitFor(() => expect(path()).toBe(`/p/${at.projectId}/n/${at.scene}`));
  });
});

describe('FocusPage: full screen', () => {
  function fullScreenStubs(grant: 'at once' | 'on a gesture' | 'late') {
    let element: Element | null = null;
    let late: (() => void) | null = null;
    const request = vi.fn(function (this: Element) {
      if (grant === 'on a gesture' && request.mock.calls.length === 1) return Promise.reject(new TypeError('not allowed'));
      const give = () => void (element = document.documentElement);
      if (grant === 'late') return new Promise<void>((resolve) => (late = () => (give(), resolve())));
      give();
      return Promise.resolve();
    });
    const exit = vi.fn(async () => void (element = null));
    const lock = vi.fn(async () => undefined);
    const unlock = vi.fn();
    Object.defineProperty(document, 'fullscreenEnabled', { configurable: true, get: () => true });
    Object.defineProperty(document, 'fullscreenElement', { configurable: true, get: () => element });
    document.documentElement.requestFullscreen = request as never;
    document.exitFullscreen = exit;
    Object.defineProperty(navigator, 'keyboard', { configurable: true, value: { lock, unlock } });
    return { request, exit, lock, unlock, grantLate: () => late?.() };
  }

  afterEach(() => {
    delete (document as { fullscreenEnabled?: boolean }).fullscreenEnabled;
    delete (document as { fullscreenElement?: Element }).fullscreenElement;
    delete (navigator as { keyboard?: unknown }).keyboard;
  });

  it('asks for full screen on entering, keeps Escape for the page, and gives both back on leaving', async () => {
    const stubs = fullScreenStubs('at once');
    const at = await book();
    const { view } = await focus(at);
    await opened();
    expect(stubs.request).toHaveBeenCalledOnce();
    expect(stubs.lock).toHaveBeenCalledWith(['Escape']);
    view.unmount();
    expect(stubs.unlock).toHaveBeenCalled();
    expect(stubs.exit).toHaveBeenCalledOnce();
  });

  it('asks again at the first key after a refusal, but not for Escape', async () => {
    const stubs = fullScreenStubs('on a gesture');
    const at = await book();
    await focus(at);
    await opened();
    await waitFor(() => expect(stubs.request).toHaveBeenCalledOnce());
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(stubs.request).toHaveBeenCalledOnce();
    fireEvent.keyDown(window, { key: 'a' });
    expect(stubs.request).toHaveBeenCalledTimes(2);
    fireEvent.keyDown(window, { key: 'b' });
    expect(stubs.request).toHaveBeenCalledTimes(2);
  });

  it('in the desktop window, takes the window\'s own full screen and never the page\'s, which would eat keys', async () => {
    const stubs = fullScreenStubs('at once');
    const asked: boolean[] = [];
    const platform: Platform = { ...webPlatform, kind: 'desktop', fullScreen: async (on) => void asked.push(on) };
    const at = await book();
    const { view } = await mountProject(`/p/${at.projectId}/n/${at.scene}/focus`, at.workspace, {
      others: {
        'n/$nodeId/focus': (params) => (
          <PlatformProvider value={platform}>
            <FocusPage projectId={params['projectId']!} nodeId={params['nodeId']!} />
          </PlatformProvider>
        ),
      },
    });
    await opened();
    fireEvent.keyDown(window, { key: 'f' });
    expect(asked).toEqual([true]);
    view.unmount();
    expect(asked).toEqual([true, false]);
    expect(stubs.request).not.toHaveBeenCalled();
    expect(stubs.lock).not.toHaveBeenCalled();
  });

  it('undoes a grant that arrives after the screen left', async () => {
    const stubs = fullScreenStubs('late');
    const at = await book();
    const { view } = await focus(at);
    await opened();
    view.unmount();
    expect(stubs.exit).not.toHaveBeenCalled();
    await act(async () => stubs.grantLate());
    expect(stubs.exit).toHaveBeenCalledOnce();
    expect(stubs.lock).not.toHaveBeenCalled();
  });
});
