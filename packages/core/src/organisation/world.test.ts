import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { ProjectStructure } from '../project/structure';
import { ProjectCollections, cleanFilter } from './collections';
import { ProjectWorld } from './world';

function world(language = 'fr') {
  const doc = new Y.Doc();
  ProjectStructure.create(doc, { title: 'Monde', type: 'blank', language });
  return { doc, world: new ProjectWorld(doc) };
}

describe('ProjectWorld templates', () => {
  it('creates the built-in templates once and keeps the author edits', () => {
    const { doc, world: w } = world();
    w.ensureDefaultTemplates('fr');
    expect(w.templates().map((t) => [t.id, t.name])).toEqual([
      ['tpl-character', 'Personnage'], ['tpl-place', 'Lieu'], ['tpl-object', 'Objet'],
    ]);
    expect(w.template('tpl-character')!.fields[0]).toEqual({
      id: 'role', label: 'Rôle', kind: 'list', options: ['principal', 'secondaire', 'figurant'],
    });
    w.updateTemplate('tpl-character', { name: ' Héros ' });
    (doc.getMap('entityTemplates').get('tpl-place') as Y.Map<unknown>).delete('icon');
    let updates = 0;
    doc.on('update', () => updates++);
    w.ensureDefaultTemplates('en');
    expect(updates).toBe(1);
    expect(w.template('tpl-character')!.name).toBe('Héros');
    expect(w.template('tpl-place')).toMatchObject({ name: 'Lieu', icon: 'map-pin' });
    w.ensureDefaultTemplates('en');
    expect(updates).toBe(1);
  });

  it('lists built-ins first, reads tolerantly and refuses removing what is used', () => {
    const { doc, world: w } = world();
    const custom = w.addTemplate({ name: ' Vaisseau ', icon: 'rocket', fields: [{ label: 'Équipage', kind: 'number' }] });
    w.ensureDefaultTemplates('fr');
    expect(w.templates().map((t) => t.id)).toEqual(['tpl-character', 'tpl-place', 'tpl-object', custom]);
    doc.transact(() => {
      const map = doc.getMap('entityTemplates').get(custom) as Y.Map<unknown>;
      map.set('builtin', 'hero');
      map.delete('icon');
      map.set('fields', [{ id: 'a', kind: 'weird', label: 3, options: ['x', 1] }, { label: 'no id' }, 'junk']);
    });
    expect(w.template(custom)).toMatchObject({
      name: 'Vaisseau', builtin: null, icon: 'box', fields: [{ id: 'a', kind: 'text', label: '', options: ['x'] }],
    });
    const ship = w.addEntity({ templateId: custom, name: 'Nautilus' });
    w.trashEntity(ship);
    expect(() => w.removeTemplate(custom)).toThrow('template_in_use');
    expect(() => w.removeTemplate('tpl-place')).toThrow('template_builtin');
    expect(() => w.removeTemplate('nope')).toThrow('not_found');
  });
});

describe('ProjectWorld entities', () => {
  it.each(['fr', 'en'])('sorts names with the collation of the project (%s)', (language) => {
    const { world: w } = world(language);
    w.ensureDefaultTemplates(language);
    const ids = ['Zoé', 'émile', 'Emile', 'Scène 10', 'Scène 2'].map((name) => w.addEntity({ templateId: 'tpl-character', name }));
    const [zoe, emile1, emile2, s10, s2] = ids;
    expect(w.entities().map((e) => e.id)).toEqual([emile1, emile2, s2, s10, zoe]);
  });

  it('deletes a trashed entity with its relations and its mentions in relation fields', () => {
    const { doc, world: w } = world();
    w.ensureDefaultTemplates('fr');
    const a = w.addEntity({ templateId: 'tpl-character', name: 'A', summary: ' un ' });
    const b = w.addEntity({ templateId: 'tpl-character', name: 'B' });
    const c = w.addEntity({ templateId: 'tpl-object', name: 'C' });
    w.addRelation({ from: a, to: b, label: ' frère ' });
    const kept = w.addRelation({ from: b, to: c, label: 'possède' });
    w.setField(b, 'relations', [a, c]);
    w.setField(c, 'owner', [a]);
    expect(() => w.addRelation({ from: a, to: a, label: '' })).toThrow('invalid_relation');
    expect(() => w.deleteEntity(a)).toThrow('not_in_trash');
    w.trashEntity(a);
    expect(w.entities().map((e) => e.name)).toEqual(['B', 'C']);
    let transactions = 0;
    doc.on('afterTransaction', () => transactions++);
    const docId = w.entity(a)!.docId;
    expect(w.deleteEntity(a)).toBe(docId);
    expect(transactions).toBe(1);
    expect(w.relations().map((r) => r.id)).toEqual([kept]);
    expect(w.entity(b)!.fields.relations).toEqual([c]);
    expect(w.entity(c)!.fields.owner).toEqual([]);
    expect(w.entity(a)).toBeUndefined();
  });

  it('keeps a field named __proto__ as a plain key and writes nothing for an unchanged patch', () => {
    const { doc, world: w } = world();
    w.ensureDefaultTemplates('fr');
    const id = w.addEntity({ templateId: 'tpl-place', name: 'Brest' });
    w.setField(id, '__proto__', 'valeur');
    expect(Object.keys(w.entity(id)!.fields)).toEqual(['__proto__']);
    expect(w.entity(id)!.fields['__proto__']).toBe('valeur');
    let updates = 0;
    doc.on('update', () => updates++);
    w.updateEntity(id, { name: ' Brest ' });
    expect(updates).toBe(0);
    expect(() => w.updateEntity(id, { templateId: 'nope' })).toThrow('not_found');
  });
});

describe('collections', () => {
  it('cleans filters on writing and reading', () => {
    expect(cleanFilter({ labels: [0, 3, 2.5], text: 4, statuses: ['draft', 'lost'], povs: [' Ana ', 1], extra: 1 }))
      .toEqual({ labels: [3], statuses: ['draft'], povs: [' Ana '] });
    expect(cleanFilter('statuses')).toEqual({});
    const doc = new Y.Doc();
    const collections = new ProjectCollections(doc);
    const id = collections.add(' Nuit ', { keywords: ['nuit'] });
    doc.transact(() => (doc.getMap('collections').get(id) as Y.Map<unknown>).set('filter', 'broken'));
    expect(collections.list()).toEqual([expect.objectContaining({ id, name: 'Nuit', filter: {} })]);
    collections.update(id, { filter: { labels: [7, 1] as never } });
    expect(collections.list()[0]!.filter).toEqual({ labels: [1] });
    collections.remove(id);
    expect(collections.list()).toEqual([]);
    expect(() => collections.remove(id)).toThrow('not_found');
  });
});
