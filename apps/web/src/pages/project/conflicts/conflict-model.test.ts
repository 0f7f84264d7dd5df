import { ProjectStructure, applyConflictChoice, type BlockContent, type StoredConflict } from '@ombrail/core';
import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { conflictNodeId, conflictSide, conflictedNodeIds, isEditable, mergedContent, presentSide, sideText } from './conflict-model';

const heading: BlockContent = {
  kind: 'text',
  node: { type: 'heading', attrs: { level: 2 }, content: [{ type: 'text', text: 'Le ', marks: [{ type: 'bold' }] }, { type: 'text', text: 'port' }] },
  text: 'Le port',
};
const deletedText: BlockContent = { kind: 'text', node: null, text: '' };
const field = (value?: unknown): BlockContent => ({ kind: 'field', value });

describe('the sides of a conflict', () => {
  it.each([
    ['null', null, null, '', true],
    ['a number', 3, null, '', true],
    ['an unknown kind', { kind: 'other', text: 'x' }, null, '', true],
    ['a text block', heading, heading, 'Le port', true],
    ['a deleted text block', deletedText, deletedText, '', true],
    ['a text field', field('Midi'), field('Midi'), 'Midi', true],
    ['a number field', field(1200), field(1200), '1200', false],
    ['a list field (JSON)', field(['pluie', 'nuit']), field(['pluie', 'nuit']), '["pluie","nuit"]', false],
    ['an object field', field({ a: 1 }), field({ a: 1 }), '{"a":1}', false],
    ['an empty field', field(), field(), '', false],
    ['a null field', field(null), field(null), '', false],
  ])('%s', (_, value, side, text, editable) => {
    expect(conflictSide(value)).toEqual(side);
    expect(sideText(conflictSide(value))).toBe(text);
    expect(isEditable(conflictSide(value))).toBe(editable);
  });

  it('counts a deleted text block as no side when choosing the model', () => {
    expect(presentSide(deletedText)).toBeNull();
    expect(presentSide(heading)).toBe(heading);
    expect(presentSide(field(null))).toEqual(field(null));
  });
});

describe('mergedContent', () => {
  it.each([
    ['a field model', field('Midi'), 'Soir', field('Soir')],
    ['a remote heading (local deleted)', heading, 'Le quai', { kind: 'text', node: { type: 'heading', attrs: { level: 2 }, content: [{ type: 'text', text: 'Le quai' }] }, text: 'Le quai' }],
    ['no model', null, 'Texte', { kind: 'text', node: { type: 'paragraph', content: [{ type: 'text', text: 'Texte' }] }, text: 'Texte' }],
    ['a deleted model, empty text', deletedText, '', { kind: 'text', node: { type: 'paragraph' }, text: '' }],
  ])('%s', (_, model, text, expected) => {
    expect(mergedContent(model, text)).toEqual(expected);
  });

  it('writes a plain block of the model type that the document accepts', () => {
    const doc = new Y.Doc();
    const fragment = doc.getXmlFragment('content');
    const p = new Y.XmlElement('paragraph');
    p.insert(0, [new Y.XmlText('Avant')]);
    fragment.insert(0, [p]);
    const block = `${p._item!.id.client}:${p._item!.id.clock}`;
    const conflict = { block, local: deletedText, remote: heading } as StoredConflict;
    applyConflictChoice(doc, conflict, { merged: mergedContent(heading, 'Le quai') }, 'test');
    const written = fragment.get(0) as Y.XmlElement;
    expect(written.nodeName).toBe('heading');
    expect(written.getAttribute('level')).toBe(2);
    expect(written.toString()).toContain('Le quai');
  });
});

describe('conflict nodes', () => {
  function project() {
    const structure = ProjectStructure.create(new Y.Doc(), { title: 'Nuit', type: 'blank', language: 'fr' });
    const { manuscript } = structure.roots();
    const scene = structure.addNode({ type: 'scene', title: 'Quai', position: { parentId: manuscript } });
    const gone = structure.addNode({ type: 'scene', title: 'Vieux', position: { parentId: manuscript } });
    structure.trashNode(gone);
    return { structure, scene, gone, docId: structure.node(scene)!.docId!, goneDoc: structure.node(gone)!.docId! };
  }
  const conflict = (docName: string, block: string, status: 'open' | 'resolved' = 'open') => ({ docName, block, status }) as StoredConflict;

  it.each([
    ['a text of the manuscript', (p: ReturnType<typeof project>) => conflict(`doc:${p.docId}`, '1:2'), 'scene'],
    ['a text in the trash', (p: ReturnType<typeof project>) => conflict(`doc:${p.goneDoc}`, '1:2'), 'gone'],
    ['an unknown text', () => conflict('doc:zzzz', '1:2'), null],
    ['a node field', (p: ReturnType<typeof project>) => conflict('project:p', `node:${p.scene}:wordGoal`), 'scene'],
    ['an unknown node field', () => conflict('project:p', 'node:absent:title'), null],
    ['meta:title', () => conflict('project:p', 'meta:title'), null],
    ['a malformed block', () => conflict('project:p', 'nonsense'), null],
    ['comments', (p: ReturnType<typeof project>) => conflict(`comments:${p.docId}`, 'x'), null],
  ] as const)('%s', (_, make, expected) => {
    const p = project();
    const id = conflictNodeId(p.structure, make(p));
    expect(id).toBe(expected === null ? null : p[expected]);
  });

  it('marks each node of the open conflicts once', () => {
    const p = project();
    const ids = conflictedNodeIds(p.structure, [
      conflict(`doc:${p.docId}`, 'a'),
      conflict('project:p', `node:${p.scene}:title`),
      conflict(`doc:${p.goneDoc}`, 'b', 'resolved'),
      conflict('project:p', 'meta:title'),
    ]);
    expect([...ids]).toEqual([p.scene]);
  });
});
