import { CommentsDoc, countWords } from '@ombrail/core';
import { PARAGRAPH_STYLE_IDS, SLASH_COMMAND_IDS } from '@ombrail/ui';
import { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { createRef, type ComponentProps } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Awareness } from 'y-protocols/awareness';
import * as Y from 'yjs';
import { makeEditor, syncedDocs, type } from '../../test/editor';
import { PARAGRAPH_STYLES, SLASH_ITEMS } from '../extensions';
import { SceneEditor, type SceneEditorHandle } from './SceneEditor';
import { createThrottle } from './timing';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

/** The editor the component mounted (ProseMirror's element carries it). */
function mounted(container: HTMLElement): Editor {
  const dom = container.querySelector('.ProseMirror') as (HTMLElement & { editor?: Editor }) | null;
  if (!dom?.editor) throw new Error('no editor mounted');
  return dom.editor;
}

function setup(props: Partial<ComponentProps<typeof SceneEditor>> = {}) {
  const doc = new Y.Doc();
  const handle = createRef<SceneEditorHandle>();
  const all = { doc, language: 'fr', ...props };
  const view = render(<SceneEditor ref={handle} {...all} />);
  const rerender = (next: Partial<ComponentProps<typeof SceneEditor>>) => view.rerender(<SceneEditor ref={handle} {...all} {...next} />);
  return { ...view, doc, handle, rerender, editor: () => mounted(view.container) };
}

function selectText(editor: Editor, from: number, to: number) {
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, from, to)));
}

describe('shared vocabularies', () => {
  it('the toolbar’s styles and slash blocks are the editor’s', () => {
    expect(PARAGRAPH_STYLE_IDS).toEqual(PARAGRAPH_STYLES);
    expect(SLASH_COMMAND_IDS).toEqual(SLASH_ITEMS.map((item) => item.id));
  });
});

describe('SceneEditor', () => {
  const comments = new CommentsDoc(new Y.Doc());
  it.each([
    ['trackChanges', true, { trackChanges: true }],
    ['textMode', true, { textMode: 'tracked' as const }],
    ['comments', true, { comments }],
    ['entities', true, { entities: { search: () => [] } }],
    ['typewriter', true, { typewriter: true }],
    ['language', false, { language: 'en' }],
    ['typography', false, { typography: false }],
  ])('a change of %s keeps the editor: %s', (_, same, change) => {
    const view = setup();
    const before = view.editor();
    view.rerender(change);
    expect(view.editor() === before).toBe(same);
    expect(before.isDestroyed).toBe(!same);
  });

  it('in tracked mode the switch cannot turn tracking off and accepting does nothing', () => {
    const view = setup({ textMode: 'tracked', trackChanges: false });
    const editor = view.editor();
    editor.commands.focus('end');
    type(editor, 'Il pleut.');
    const changes = view.handle.current!.changes();
    expect(changes.map((c) => [c.kind, c.text])).toEqual([['insertion', 'Il pleut.']]);
    view.handle.current!.acceptAll();
    view.handle.current!.acceptChange(changes[0]!.id);
    expect(view.handle.current!.changes()).toHaveLength(1);
    view.rerender({ textMode: 'direct' });
    view.handle.current!.acceptAll();
    expect(view.handle.current!.changes()).toEqual([]);
    expect(view.handle.current!.text()).toBe('Il pleut.');
  });

  it('in comment mode a thread can be added and the text stays; in read mode nothing', () => {
    const threads = new CommentsDoc(new Y.Doc());
    const view = setup({ comments: threads, author: { id: 'u1', name: 'Lise' } });
    const editor = view.editor();
    editor.commands.focus('end');
    type(editor, 'La mer monte.');
    view.rerender({ comments: threads, textMode: 'comment' });
    const dom = editor.view.dom;
    expect(dom.getAttribute('aria-readonly')).toBe('true');
    expect(dom.getAttribute('spellcheck')).toBe('false');
    type(editor, 'xyz');
    expect(view.handle.current!.text()).toBe('La mer monte.');
    selectText(editor, 1, 7);
    const id = view.handle.current!.addThread('comment', 'Quelle mer ?', []);
    expect(id).not.toBeNull();
    expect(threads.threads().map((thread) => thread.quote)).toEqual(['La mer']);

    view.rerender({ comments: threads, readOnly: true });
    expect(dom.getAttribute('contenteditable')).toBe('false');
    view.handle.current!.focus();
    expect(document.activeElement).not.toBe(dom);
    expect(view.handle.current!.addThread('comment', 'Encore', [])).toBeNull();
    expect(threads.threads()).toHaveLength(1);
  });

  it('run: the style menu opens on the current style and sets the chosen one; nothing in comment mode', () => {
    const view = setup();
    const editor = view.editor();
    editor.commands.focus('end');
    type(editor, 'Chère amie,');
    act(() => view.handle.current!.run('paragraphStyle'));
    expect(screen.getByRole('menuitemradio', { checked: true }).textContent).toBe('Normal');
    fireEvent.click(screen.getByRole('menuitemradio', { name: 'Lettre ou document' }));
    expect(screen.queryByRole('menu')).toBeNull();
    expect(editor.state.doc.firstChild!.attrs.style).toBe('letter');
    selectText(editor, 1, 6);
    act(() => view.handle.current!.run('bold'));
    expect(editor.isActive('bold')).toBe(true);
    view.rerender({ textMode: 'comment' });
    act(() => view.handle.current!.run('italic'));
    act(() => view.handle.current!.run('paragraphStyle'));
    expect(editor.isActive('italic')).toBe(false);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('typewriter mode marks the block holding the caret, and unmarks it when turned off', () => {
    const view = setup({ typewriter: true });
    const editor = view.editor();
    editor.commands.focus('end');
    type(editor, 'Un');
    editor.commands.splitBlock();
    type(editor, 'Deux');
    const current = () => [...editor.view.dom.querySelectorAll('.om-ms-current')].map((e) => e.textContent);
    expect(current()).toEqual(['Deux']);
    selectText(editor, 2, 2);
    expect(current()).toEqual(['Un']);
    const article = view.container.querySelector('article')!;
    expect([...article.classList].filter((c) => c.startsWith('om-ms--') || c.startsWith('om-se--'))).toEqual(['om-ms--md', 'om-ms--typewriter', 'om-se--nodim']);
    view.rerender({ typewriter: false });
    expect(current()).toEqual([]);
    expect(view.editor()).toBe(editor);
  });

  it.each([
    ['cancelled', null, []],
    ['given a text', ' Ibid. ', ['Ibid.']],
  ])('a footnote from "/" %s erases "/query"; a text is inserted there', async (_, text, notes) => {
    const view = setup();
    const editor = view.editor();
    editor.commands.focus('end');
    type(editor, 'Texte /no');
    await act(async () => {});
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['Note de bas de page']);
    expect(editor.view.dom.getAttribute('aria-activedescendant')).toBe(screen.getByRole('option').id);
    fireEvent.click(screen.getByRole('option'));
    expect(screen.queryByRole('listbox')).toBeNull();
    if (text === null) {
      fireEvent.click(screen.getByRole('button', { name: 'Annuler' }));
    } else {
      const field = screen.getByLabelText('Texte de la note');
      fireEvent.change(field, { target: { value: text } });
      fireEvent.keyDown(field, { key: 'Enter' });
    }
    expect(screen.queryByRole('dialog')).toBeNull();
    const found: string[] = [];
    editor.state.doc.descendants((node) => {
      if (node.type.name === 'footnote') found.push(node.attrs.text);
    });
    expect(found).toEqual(notes);
    expect(editor.state.doc.textContent).toBe('Texte ');
    expect(editor.view.dom.hasAttribute('aria-activedescendant')).toBe(false);
  });

  it('the toolbar’s footnote is inserted with its trimmed text, and never when blank', () => {
    const view = setup();
    const editor = view.editor();
    editor.commands.focus('end');
    type(editor, 'Fin');
    act(() => view.handle.current!.run('footnote'));
    const field = screen.getByLabelText('Texte de la note');
    fireEvent.change(field, { target: { value: '   ' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    fireEvent.change(field, { target: { value: ' Voir plus haut. ' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    const notes: string[] = [];
    editor.state.doc.descendants((node) => {
      if (node.type.name === 'footnote') notes.push(node.attrs.text);
    });
    expect(notes).toEqual(['Voir plus haut.']);
  });

  it('without entities "@" opens nothing and insertMention does nothing', async () => {
    const view = setup();
    const editor = view.editor();
    editor.commands.focus('end');
    type(editor, 'Avec @Ma');
    await act(async () => {});
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(screen.queryByRole('status')).toBeNull();
    act(() => view.handle.current!.insertMention());
    act(() => view.handle.current!.run('link'));
    expect(view.handle.current!.text()).toBe('Avec @Ma');
  });

  it('with entities "@" lists them and Enter inserts the active one', async () => {
    const search = vi.fn(() => [
      { id: '01hzzzzzzzzzzzzzzzzzzzzzza', name: 'Marthe', icon: 'user-round', templateName: 'Personnage' },
      { id: '01hzzzzzzzzzzzzzzzzzzzzzzb', name: 'Marseille', icon: 'no-such-icon', templateName: '' },
    ]);
    const view = setup({ entities: { search } });
    const editor = view.editor();
    editor.commands.focus('end');
    type(editor, '@Mar');
    await act(async () => {});
    expect(search).toHaveBeenLastCalledWith('Mar');
    const press = (key: string) => act(() => void editor.view.someProp('handleKeyDown', (f) => f(editor.view, new KeyboardEvent('keydown', { key }))));
    press('ArrowUp');
    expect(screen.getAllByRole('option').map((o) => o.getAttribute('aria-selected'))).toEqual(['false', 'true']);
    press('Enter');
    expect(view.handle.current!.text()).toBe('Marseille ');
  });

  it.each([
    [{ fontSize: 30, pageWidth: 40, fontFamily: 'EB "Gara\\mond' }, { '--om-se-size': '24px', '--om-se-measure': '52', '--om-se-font': '"EB Garamond"' }],
    [{ fontSize: 10, pageWidth: 100 }, { '--om-se-size': '16px', '--om-se-measure': '88', '--om-se-font': '' }],
  ])('writing preferences %j', (prefs, expected) => {
    const view = setup(prefs);
    const article = view.container.querySelector('article')!;
    for (const [name, value] of Object.entries(expected)) expect(article.style.getPropertyValue(name)).toBe(value);
    expect(article.classList.contains('om-se--font')).toBe(expected['--om-se-font'] !== '');
  });

  it('names the article and the text box after the scene', () => {
    const view = setup({ scene: 'Le phare', chapter: 'Un' });
    expect(screen.getByRole('article').getAttribute('aria-label')).toMatch(/^Manuscrit\s:\sLe phare$/);
    expect(view.editor().view.dom.getAttribute('aria-label')).toBe('Texte de la scène Le phare');
    view.rerender({ label: 'Notes' });
    expect(view.editor().view.dom.getAttribute('aria-label')).toBe('Notes');
  });
});

describe('counts', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    // As in WebKitGTK: no idle callback, a zero timeout stands in.
    vi.stubGlobal('requestIdleCallback', undefined);
  });

  it('runs at least 300 ms apart, reports only changes, and a selection changes only selection', () => {
    const onCounts = vi.fn();
    const view = setup({ onCounts });
    const editor = view.editor();
    act(() => vi.advanceTimersByTime(1));
    expect(onCounts.mock.calls).toEqual([[{ scene: 0, selection: 0 }]]);
    const runs: number[] = [];
    onCounts.mockImplementation(() => runs.push(Date.now()));
    editor.commands.focus('end');
    for (const word of ['Un ', 'deux ', 'trois ', 'quatre ', 'cinq ', 'six ']) {
      type(editor, word);
      act(() => vi.advanceTimersByTime(100));
    }
    act(() => vi.advanceTimersByTime(400));
    expect(onCounts.mock.calls.at(-1)).toEqual([{ scene: 6, selection: 0 }]);
    for (let i = 1; i < runs.length; i++) expect(runs[i]! - runs[i - 1]!).toBeGreaterThanOrEqual(300);
    const reports = onCounts.mock.calls.length;
    selectText(editor, 1, 1);
    act(() => vi.advanceTimersByTime(400));
    expect(onCounts.mock.calls.length).toBe(reports);
    selectText(editor, 1, 8);
    act(() => vi.advanceTimersByTime(400));
    expect(onCounts.mock.calls.at(-1)).toEqual([{ scene: 6, selection: 2 }]);
  });

  it('hiding the page flushes a pending report', () => {
    const onCounts = vi.fn();
    const view = setup({ onCounts });
    act(() => vi.advanceTimersByTime(1));
    view.editor().commands.focus('end');
    type(view.editor(), 'Encore un mot');
    expect(onCounts).toHaveBeenCalledTimes(1);
    window.dispatchEvent(new Event('pagehide'));
    expect(onCounts).toHaveBeenLastCalledWith({ scene: countWords('Encore un mot'), selection: 0 });
  });

  it('the throttle absorbs requests while one is pending and waits for a zero timeout without idle callbacks', () => {
    const run = vi.fn();
    const throttle = createThrottle(run, 300);
    throttle.schedule();
    throttle.schedule();
    vi.advanceTimersByTime(1);
    expect(run).toHaveBeenCalledTimes(1);
    throttle.schedule();
    vi.advanceTimersByTime(299);
    expect(run).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(2);
    expect(run).toHaveBeenCalledTimes(2);
    throttle.schedule();
    throttle.cancel();
    throttle.flush();
    vi.advanceTimersByTime(1000);
    expect(run).toHaveBeenCalledTimes(2);
  });
});

describe('toolbar state', () => {
  it('a key typed inside a run asks for no frame; a change of marks or block is reported at the next frame', () => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback));
    const drawFrame = () => act(() => frames.splice(0).forEach((callback) => callback(0)));
    const onActiveChange = vi.fn();
    const onParagraphStyleChange = vi.fn();
    const editor = setup({ onActiveChange, onParagraphStyleChange, typography: false }).editor();
    editor.commands.focus('end');
    type(editor, 'Il');
    drawFrame();
    type(editor, ' pleuvait sur le quai');
    expect(frames).toHaveLength(0);

    const steps: [string, () => void, string[] | null, string | null][] = [
      ['bold at the caret', () => editor.commands.toggleBold(), ['bold'], null],
      ['typed in bold', () => type(editor, ' fort'), null, null],
      ['bold off', () => editor.commands.toggleBold(), [], null],
      ['typed plain', () => type(editor, ' et doux'), null, null],
      ['a heading', () => editor.commands.toggleHeading({ level: 2 }), ['heading'], null],
      ['back to a paragraph', () => editor.commands.setParagraph(), [], null],
      ['the style of the paragraph', () => editor.commands.setParagraphStyle('quote'), null, 'quote'],
    ];
    for (const [what, step, active, style] of steps) {
      onActiveChange.mockClear();
      onParagraphStyleChange.mockClear();
      step();
      drawFrame();
      expect(onActiveChange.mock.calls, what).toEqual(active ? [[active]] : []);
      expect(onParagraphStyleChange.mock.calls, what).toEqual(style ? [[style]] : []);
    }
  });
});

describe('mentions and local edits', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.stubGlobal('requestIdleCallback', undefined);
  });

  const MARTHE = '01hzzzzzzzzzzzzzzzzzzzzzza';
  const PORT = '01hzzzzzzzzzzzzzzzzzzzzzzb';

  it('reports mentioned entities after a change, only when the list differs, and at unmount', () => {
    const onMentions = vi.fn();
    const view = setup({ onMentions, entities: { search: () => [] } });
    const editor = view.editor();
    editor.commands.focus('end');
    editor.commands.insertEntityMention({ id: MARTHE, label: 'Marthe' });
    act(() => vi.advanceTimersByTime(2001));
    expect(onMentions.mock.calls).toEqual([[[MARTHE]]]);
    type(editor, 'dit non.');
    act(() => vi.advanceTimersByTime(2001));
    expect(onMentions).toHaveBeenCalledTimes(1);
    editor.commands.insertEntityMention({ id: PORT, label: 'le port' });
    view.unmount();
    expect(onMentions).toHaveBeenLastCalledWith([MARTHE, PORT]);
  });

  it('reports the writer’s own edits at most every 250 ms, never another device’s', () => {
    const [mine, theirs] = syncedDocs();
    const onLocalEdit = vi.fn();
    const handle = createRef<SceneEditorHandle>();
    const view = render(<SceneEditor ref={handle} doc={mine} language="fr" onLocalEdit={onLocalEdit} />);
    const editor = mounted(view.container);
    const other = makeEditor({ doc: theirs });
    other.commands.focus('end');
    type(other, 'Ailleurs.');
    act(() => vi.advanceTimersByTime(300));
    expect(handle.current!.text()).toBe('Ailleurs.');
    expect(onLocalEdit).not.toHaveBeenCalled();
    editor.commands.focus('end');
    type(editor, ' Ici');
    expect(onLocalEdit).toHaveBeenCalledTimes(1);
    act(() => vi.advanceTimersByTime(249));
    expect(onLocalEdit).toHaveBeenCalledTimes(1);
    act(() => vi.advanceTimersByTime(1));
    expect(onLocalEdit).toHaveBeenCalledTimes(2);
    other.destroy();
  });
});

describe("SceneEditor's collaborators' carets", () => {
  const cursorPlugins = (editor: Editor) => editor.state.plugins.filter((plugin) => (plugin as unknown as { key: string }).key.startsWith('yjs-cursor'));

  it('come with an editor built on a known awareness, without changing its plug-ins; a later awareness takes one change, in their place', () => {
    const register = vi.spyOn(Editor.prototype, 'registerPlugin');
    const doc = new Y.Doc();
    const first = new Awareness(doc);
    const view = setup({ doc, awareness: first });
    // Each change of the plug-ins makes the text's binding read the whole text again.
    expect(register).not.toHaveBeenCalled();
    expect(cursorPlugins(view.editor())).toHaveLength(1);

    const later = new Awareness(doc);
    view.rerender({ awareness: later });
    expect(register).toHaveBeenCalledTimes(1);
    expect(cursorPlugins(view.editor())).toHaveLength(1);
    view.rerender({ awareness: null });
    expect(cursorPlugins(view.editor())).toHaveLength(0);
    register.mockRestore();
  });
});
