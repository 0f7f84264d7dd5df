import { NodeSelection } from '@tiptap/pm/state';
import { Schema } from '@tiptap/pm/model';
import { findSuggestionMatch, type SuggestionProps } from '@tiptap/suggestion';
import { describe, expect, test, vi } from 'vitest';
import { blocks, editorsForFile, paragraph, press, type } from '../../test/editor';
import { filterSlashItems, mentionIds, startMention, type MentionItem, type SlashItem, type SlashSelection } from '..';
import { mentionAtKey, mentionBracketKey } from './entity-mention';
import { slashKey } from './slash';
import { TRIGGER_PREFIXES, findTriggerMatch } from './trigger';

const JEAN = '01hzy3k5m6n7p8q9r0s1t2v3w4';
const MARIE = '01hzy3k5m6n7p8q9r0s1t2v3w5';

/** A renderer that remembers what the suggestion utility showed last. */
function recorder<I, S>() {
  const shown: { query: string; items: I[]; loading: boolean }[] = [];
  let current: SuggestionProps<I, S> | null = null;
  const render = () => ({
    onStart: (props: SuggestionProps<I, S>) => (current = props),
    onUpdate: (props: SuggestionProps<I, S>) => {
      current = props;
      shown.push({ query: props.query, items: props.items, loading: props.loading ?? false });
    },
    onExit: () => (current = null),
  });
  return { render, shown, choose: (item: S) => current!.command(item), isOpen: () => current !== null };
}

// The suggestion utility fetches its items asynchronously, even at once.
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const open = editorsForFile();

describe('the / menu', () => {
  test.each([
    ['', ['sceneTitle', 'quote', 'centered', 'letter', 'sceneBreak', 'footnote']],
    ['sép', ['sceneBreak']],
    ['c', ['quote', 'centered']],
    ['***', ['sceneBreak']],
    [' TITRE ', ['sceneTitle']],
    ['zz', []],
  ])('filterSlashItems(%j)', (query, ids) => {
    expect(filterSlashItems(query).map((item) => item.id)).toEqual(ids);
  });

  test.each([
    // [content before, typed, opens]
    ['mot', '/', false],
    ['mot ', '/', true],
    ['mot\u202f', '/', true],
    ['', '/', true],
  ])('after %j, %j opens: %s', (before, typed, opens) => {
    const editor = open({ slashMenu: recorder<SlashItem, SlashSelection>().render });
    type(editor, before);
    type(editor, typed);
    expect(slashKey.getState(editor.state).active).toBe(opens);
  });

  test('a slash glued to a word of another format opens nothing', () => {
    const editor = open({ slashMenu: recorder<SlashItem, SlashSelection>().render });
    editor.commands.setContent([
      { type: 'paragraph', attrs: { style: 'normal' }, content: [{ type: 'text', text: 'gras', marks: [{ type: 'bold' }] }] },
    ]);
    editor.commands.setTextSelection(5);
    editor.commands.unsetBold();
    type(editor, '/');
    expect(slashKey.getState(editor.state).active).toBe(false);
  });

  test('at the start of a paragraph with text after the caret, or in a heading, it opens nothing', () => {
    const editor = open({ slashMenu: recorder<SlashItem, SlashSelection>().render });
    editor.commands.setContent([paragraph('suite'), { type: 'heading', attrs: { level: 1 }, content: [] }]);
    editor.commands.setTextSelection(1);
    type(editor, '/');
    expect(slashKey.getState(editor.state).active).toBe(false);
    editor.commands.setTextSelection(editor.state.doc.child(0).nodeSize + 1);
    type(editor, '/');
    expect(editor.state.doc.child(1).textContent).toBe('/');
    expect(slashKey.getState(editor.state).active).toBe(false);
  });

  test('choosing an item erases /query and applies it', async () => {
    const menu = recorder<SlashItem, SlashSelection>();
    const editor = open({ slashMenu: menu.render });
    type(editor, 'Lui ');
    type(editor, '/sép');
    await settle();
    expect(menu.shown.at(-1)!.items.map((i) => i.id)).toEqual(['sceneBreak']);
    menu.choose({ id: 'sceneBreak' });
    expect(blocks(editor)).toEqual(['paragraph.normal:Lui ', 'sceneBreak:', 'paragraph.normal:']);

    type(editor, '/cit');
    await settle();
    menu.choose({ id: 'quote' });
    expect(blocks(editor).at(-1)).toBe('paragraph.quote:');

    type(editor, 'Mot /note');
    await settle();
    menu.choose({ id: 'footnote', text: '  ' });
    expect(editor.getHTML()).not.toContain('om-fn');
    type(editor, '/note');
    await settle();
    menu.choose({ id: 'footnote', text: ' Voir ' });
    expect(editor.getHTML()).toContain('data-footnote="Voir"');
    expect(blocks(editor).at(-1)).toBe('paragraph.quote:Mot ');
  });
});

describe('entity mentions', () => {
  function mentions(search: (query: string) => MentionItem[] | Promise<MentionItem[]>, enabled = true) {
    const menu = recorder<MentionItem, MentionItem>();
    const spy = vi.fn(search);
    const opened = vi.fn();
    const editor = open({ mentions: { render: menu.render, isEnabled: () => enabled, search: spy, open: opened } });
    return { editor, menu, search: spy, opened };
  }

  test('[[ searches a name of several words without the brackets; @ stops at the first space', async () => {
    const bracket = mentions(() => []);
    type(bracket.editor, 'voir [[Jean Valjean]]');
    await settle();
    expect(bracket.search).toHaveBeenLastCalledWith('Jean Valjean');
    expect(mentionBracketKey.getState(bracket.editor.state).active).toBe(true);

    const at = mentions(() => []);
    type(at.editor, 'voir @Jean Valjean');
    await settle();
    expect(at.search.mock.calls.map(([q]) => q)).toEqual(['', 'J', 'Je', 'Jea', 'Jean']);
    expect(mentionAtKey.getState(at.editor.state).active).toBe(false);
  });

  test('a late answer to an old query is dropped', async () => {
    const answers = new Map<string, (items: MentionItem[]) => void>();
    const { editor, menu } = mentions((query) => new Promise((resolve) => answers.set(query, resolve)));
    type(editor, '@J');
    await settle();
    type(editor, 'e');
    await settle();
    answers.get('Je')!([{ id: JEAN, name: 'Jean' }]);
    await settle();
    answers.get('J')!([{ id: MARIE, name: 'Marie' }]);
    await settle();
    const answered = menu.shown.filter((s) => !s.loading);
    expect(answered.map((s) => s.items.map((i) => i.name))).toEqual([['Jean']]);
  });

  test('choosing an entity puts a mention and a space in place of the trigger and query', async () => {
    const { editor, menu } = mentions(() => [{ id: JEAN, name: 'Jean Valjean' }]);
    type(editor, 'Avec [[Jean V');
    await settle();
    menu.choose({ id: JEAN, name: 'Jean Valjean' });
    expect(editor.getText()).toBe('Avec Jean Valjean ');
    expect(mentionIds(editor.state.doc)).toEqual([JEAN]);
  });

  test('while disabled nothing opens and startMention refuses', async () => {
    const { editor, search } = mentions(() => [], false);
    type(editor, '@J');
    await settle();
    expect(mentionAtKey.getState(editor.state).active).toBe(false);
    expect(search).not.toHaveBeenCalled();
    expect(startMention(editor)).toBe(false);
  });

  test('startMention types @, after a space when the caret follows a word', () => {
    const { editor } = mentions(() => []);
    expect(startMention(editor)).toBe(true);
    expect(editor.getText()).toBe('@');
    editor.commands.setContent([paragraph('mot')]);
    editor.commands.setTextSelection(4);
    expect(startMention(editor)).toBe(true);
    expect(editor.getText()).toBe('mot @');
    expect(mentionAtKey.getState(editor.state).active).toBe(true);
    editor.setEditable(false);
    expect(startMention(editor)).toBe(false);
  });

  test('click and Enter open a well-formed entity only; mentionIds lists those once, in order', () => {
    const { editor, opened } = mentions(() => []);
    const mention = (entityId: string, label: string) => ({ type: 'entityMention', attrs: { entityId, label } });
    editor.commands.setContent([
      {
        type: 'paragraph',
        attrs: { style: 'normal' },
        content: [mention(MARIE, 'Marie'), mention('../x', 'Autre'), mention(JEAN, 'Jean'), mention(MARIE, 'Marie'), mention('', 'Vide')],
      },
    ]);
    expect(mentionIds(editor.state.doc)).toEqual([MARIE, JEAN]);

    const spans = editor.view.dom.querySelectorAll('.om-mention');
    spans.forEach((span) => span.dispatchEvent(new MouseEvent('click', { bubbles: true })));
    expect(opened.mock.calls).toEqual([[MARIE], [JEAN], [MARIE]]);

    opened.mockClear();
    for (const pos of [1, 2]) {
      editor.view.dispatch(editor.state.tr.setSelection(NodeSelection.create(editor.state.doc, pos)));
      expect(press(editor, 'Enter')).toBe(true);
    }
    expect(opened.mock.calls).toEqual([[MARIE]]);
    expect(mentionIds(editor.state.doc)).toEqual([MARIE, JEAN]);
  });

  test('without a renderer, mentions already in the text still open', () => {
    const opened = vi.fn();
    const editor = open({ mentions: { isEnabled: () => true, open: opened } });
    editor.commands.setContent([
      { type: 'paragraph', attrs: { style: 'normal' }, content: [{ type: 'entityMention', attrs: { entityId: JEAN, label: 'Jean' } }] },
    ]);
    editor.view.dom.querySelector('.om-mention')!.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect(opened.mock.calls).toEqual([[JEAN]]);
    type(editor, ' @J');
    expect(mentionAtKey.getState(editor.state)).toBeUndefined();
  });
});

describe('the trigger match', () => {
  const schema = new Schema({ nodes: { doc: { content: 'paragraph+' }, paragraph: { content: 'text*', marks: '_' }, text: {} }, marks: { b: {} } });
  const same = (doc: ReturnType<typeof schema.node>, char: string, allowSpaces: boolean) => {
    for (let pos = 1; pos < doc.content.size; pos += 1) {
      const config = { char, allowSpaces, allowToIncludeChar: false, allowedPrefixes: TRIGGER_PREFIXES, startOfLine: false, $position: doc.resolve(pos) };
      expect(findTriggerMatch(config), `${char} at ${pos}`).toEqual(findSuggestionMatch(config));
    }
  };
  // The quick answer must be the suggestion utility's own, trigger found or not.
  test.each([
    ['/', false, 'le mot /tit'],
    ['/', false, 'et/ou puis rien'],
    ['/', false, 'a /b c'],
    ['/', false, '/'],
    ['/', false, 'aucun déclencheur ici'],
    ['@', false, 'voir @Jea'],
    ['@', false, 'mail@exemple.fr'],
    ['@', false, 'x @a\u00a0'],
    ['[[', true, 'vers [[Marie Cu'],
    ['[[', true, 'vers [[Marie]] et la suite'],
    ['[[', true, 'un [ seul'],
  ])('%s (spaces %s) in %j', (char, allowSpaces, text) => {
    same(schema.node('doc', null, [schema.node('paragraph', null, [schema.text(text)])]), char, allowSpaces);
  });

  test('over runs of text with different marks', () => {
    const bold = [schema.mark('b')];
    const runs = [schema.text('voir /a'), schema.text('@Je', bold), schema.text('an [[Ma'), schema.text('rie', bold)];
    const doc = schema.node('doc', null, [schema.node('paragraph', null, runs)]);
    for (const [char, spaces] of [['/', false], ['@', false], ['[[', true]] as const) same(doc, char, spaces);
  });
});
