import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { LOCAL_ORIGIN } from '../ids/origins';
import { ProjectStructure } from '../project/structure';
import type { BinderNodePatch, NodeType } from '../project/types';
import { parseStoryTime } from './story-time';
import { appendTextDoc, mentionedEntities, splitTextDoc } from '../text/textops';
import { corkboardColumns, filterChoices, outlineRows, timelineLanes } from './views';
import { ProjectWorld } from './world';

describe('parseStoryTime', () => {
  it.each([
    ['Jour 3, 8 h 30', 'fr', 3, null, '08:30'],
    ['14/07/1910', 'fr', -21721, '1910-07-14', null],
    ['14/07/1910', 'en', -21721, '1910-07-14', null],
    ['07/08/1910', 'fr', -21697, '1910-08-07', null],
    ['07/08/1910', 'en', -21727, '1910-07-08', null],
    ['1er juillet 1910 à 20h15', 'fr', -21734, '1910-07-01', '20:15'],
    ['8 pm', 'en', null, null, '20:00'],
    ['13 pm', 'en', null, null, null],
    ['31/02/1910', 'fr', null, null, null],
    ['lundi 3', 'fr', 3, null, null],
    ['Tuesday, March 3rd, 2020 at 9:05 a.m.', 'en', 18324, '2020-03-03', '09:05'],
    ['2020-03-03T10:00', 'fr', 18324, '2020-03-03', '10:00'],
    ['J12', 'fr', 12, null, null],
    ['3e jour', 'fr', 3, null, null],
    ['29 février 0044', 'fr', -703398, '0044-02-29', null],
    ['  ', 'fr', null, null, null],
    ['au crépuscule', 'fr', null, null, null],
  ])('%j in %s', (when, language, day, date, time) => {
    expect(parseStoryTime(when, language)).toEqual({ day, date, time });
  });
});

/** A French manuscript built from a compact sketch: [type, title, fields?, children?]. */
type Fields = BinderNodePatch & { words?: number };
type Sketch = [NodeType, string, Fields?, Sketch[]?];
function manuscript(sketches: Sketch[]) {
  const doc = new Y.Doc();
  const structure = ProjectStructure.create(doc, { title: 'Plan', type: 'blank', language: 'fr' });
  const ids = new Map<string, string>();
  const add = (parentId: string, [type, title, fields, children]: Sketch) => {
    const id = structure.addNode({ type: type as 'scene', title, position: { parentId } });
    ids.set(title, id);
    const { words, ...patch } = fields ?? {};
    structure.updateNode(id, patch);
    if (words !== undefined) structure.setWords(id, words);
    for (const child of children ?? []) add(id, child);
  };
  for (const sketch of sketches) add(structure.roots().manuscript, sketch);
  return { doc, structure, ids };
}

const words = (n: number): Fields => ({ words: n });

describe('plan views', () => {
  const plan = () =>
    manuscript([
      ['scene', 'Prologue', words(10)],
      ['part', 'Partie', undefined, [
        ['chapter', 'Ch1', undefined, [
          ['scene', 'S1', { ...words(100), pov: ' Ana ', when: 'Jour 2', keywords: ['nuit'], status: 'final' }],
          ['folder', 'Dossier', undefined, [['scene', 'S2', { ...words(50), pov: 'Bo', when: 'Jour 1', label: 2 }]]],
        ]],
        ['chapter', 'Ch2', undefined, [['scene', 'S3', { ...words(7), when: 'plus tard', label: 1 }]]],
        ['scene', 'S4', { ...words(3), pov: 'ana', when: 'Jour 1' }],
      ]],
    ]);

  it('puts scenes into chapter columns, keeping empty chapters', () => {
    const { structure } = plan();
    const columns = (filter: object) =>
      corkboardColumns(structure, filter).map((c) => [c.container.title, c.scenes.map((s) => s.title)]);
    expect(columns({})).toEqual([
      ['Manuscrit', ['Prologue']], ['Partie', ['S4']], ['Ch1', ['S1', 'S2']], ['Ch2', ['S3']],
    ]);
    expect(columns({ statuses: ['final'] })).toEqual([['Manuscrit', []], ['Partie', []], ['Ch1', ['S1']], ['Ch2', []]]);
  });

  it('sums kept words into container rows and drops containers with nothing kept', () => {
    const { structure } = plan();
    const rows = (filter: object) =>
      outlineRows(structure, filter, ['title', 'words', 'pov', 'label']).map((r) => [r.depth, r.cells.title, r.cells.words, r.cells.pov, r.cells.label]);
    expect(rows({ labels: [2] })).toEqual([
      [0, 'Partie', '50', '', ''], [1, 'Ch1', '50', '', ''], [2, 'Dossier', '50', '', ''], [3, 'S2', '50', 'Bo', '2'],
    ]);
    expect(rows({ text: '  ' }).map((r) => r[1])).toEqual(['Prologue', 'Partie', 'Ch1', 'S1', 'Dossier', 'S2', 'Ch2', 'S3', 'S4']);
    expect(rows({})[1]).toEqual([0, 'Partie', '160', '', '']);
  });

  it('names the mentioned entities that exist and are not trashed', () => {
    const { doc, structure, ids } = plan();
    const world = new ProjectWorld(doc);
    world.ensureDefaultTemplates('fr');
    const ana = world.addEntity({ templateId: 'tpl-character', name: 'Ana' });
    const gone = world.addEntity({ templateId: 'tpl-character', name: 'Parti' });
    world.trashEntity(gone);
    structure.setMentions(ids.get('S1')!, [gone, 'unknown', ana]);
    const row = outlineRows(structure, { entityIds: [ana] }, ['entities']).at(-1)!;
    expect(row.cells.entities).toBe('Ana');
  });

  it('lays scenes in point-of-view lanes by day, the lane without one last', () => {
    const { structure } = plan();
    const lanes = timelineLanes(structure, {}, 'fr').map((l) => [l.pov, l.items.map((i) => i.node.title)]);
    // Equal under the collation but spelled differently: two lanes.
    expect(lanes).toEqual([['Ana', ['S1']], ['ana', ['S4']], ['Bo', ['S2']], [null, ['Prologue', 'S3']]]);
    expect(filterChoices(structure)).toEqual({ povs: ['Ana', 'ana', 'Bo'], keywords: ['nuit'], labels: [1, 2] });
  });
});

/** A text document of paragraphs given as runs [text, bold?]. */
function textDoc(paragraphs: Array<Array<[string, boolean?]>>) {
  const doc = new Y.Doc();
  const fragment = doc.getXmlFragment('content');
  fragment.insert(
    0,
    paragraphs.map((runs) => {
      const p = new Y.XmlElement('paragraph');
      p.setAttribute('align', 'left');
      const text = new Y.XmlText();
      text.applyDelta(runs.map(([insert, bold]) => (bold ? { insert, attributes: { bold: true } } : { insert })));
      p.insert(0, [text]);
      return p;
    }),
  );
  return { doc, fragment };
}

const anchorAt = (type: Y.AbstractType<any>, index: number, assoc = 0) =>
  btoa(String.fromCharCode(...Y.encodeRelativePosition(Y.createRelativePositionFromTypeIndex(type, index, assoc))));

describe('text operations', () => {
  it('splits at block 0, moving everything with formatting and the start anchor', () => {
    const source = textDoc([[['Un '], ['gras', true]], [['Deux\n']]]);
    const target = new Y.Doc();
    const start = anchorAt(source.fragment, 0, -1);
    const relocated = splitTextDoc(source.doc, 0, target, LOCAL_ORIGIN, [start, 'not base64!']);
    expect(source.fragment.length).toBe(0);
    expect(target.getXmlFragment('content').toJSON()).toBe(
      '<paragraph align="left">Un <bold>gras</bold></paragraph><paragraph align="left">Deux\n</paragraph>',
    );
    expect([...relocated.keys()]).toEqual([start]);
    expect(() => splitTextDoc(source.doc, -1, target, LOCAL_ORIGIN)).toThrow('invalid_block');
    expect(() => splitTextDoc(target, 0, target, LOCAL_ORIGIN)).toThrow('same_doc');
  });

  it('keeps an anchor at the cut that sticks to the block before it', () => {
    const source = textDoc([[['a']], [['b']], [['c']]]);
    const before = anchorAt(source.fragment, 1, -1);
    const after = anchorAt(source.fragment, 1, 0);
    const relocated = splitTextDoc(source.doc, 1, new Y.Doc(), LOCAL_ORIGIN, [before, after]);
    expect([...relocated.keys()]).toEqual([after]);
  });

  it('appends with a separator only into a text that has one block or more', () => {
    const source = textDoc([[['x']]]);
    const empty = new Y.Doc();
    appendTextDoc(empty, source.doc, LOCAL_ORIGIN, true);
    expect(empty.getXmlFragment('content').toJSON()).toBe('<paragraph align="left">x</paragraph>');
    appendTextDoc(empty, source.doc, LOCAL_ORIGIN, true);
    const blocks = empty.getXmlFragment('content').toArray() as Y.XmlElement[];
    expect(blocks.map((b) => b.nodeName)).toEqual(['paragraph', 'sceneBreak', 'paragraph']);
    expect(source.fragment.length).toBe(1);
  });

  it('lists mentioned entities once, in order of appearance', () => {
    const { doc, fragment } = textDoc([[['a']]]);
    const mention = (id: string) => {
      const element = new Y.XmlElement('entityMention');
      element.setAttribute('entityId', id);
      return element;
    };
    (fragment.get(0) as Y.XmlElement).insert(1, [mention('e2'), mention(''), mention('e1'), mention('e2')]);
    expect(mentionedEntities(doc)).toEqual(['e2', 'e1']);
  });
});
