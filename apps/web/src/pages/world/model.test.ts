import { ProjectStructure, type Entity, type EntityTemplate, type FieldDef, type Relation } from '@ombrail/core';
import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import {
  appearanceCounts,
  chapterNumbers,
  matchesQuery,
  mentionSuggestions,
  moveField,
  parseNumber,
  parseOptions,
  relatedEntities,
  templateIcon,
  templateTone,
} from './model';

const entity = (id: string, patch: Partial<Entity> = {}): Entity => ({
  id, templateId: 't', name: id, summary: '', imageAssetId: null, docId: `d-${id}`, fields: {}, trashedAt: null, ...patch,
} as Entity);

describe('scenes of the manuscript', () => {
  const structure = ProjectStructure.create(new Y.Doc(), { title: 'R', type: 'blank', language: 'fr' }, 1);
  const manuscript = structure.roots().manuscript;
  const scene = (parentId: string, title: string) => structure.addNode({ type: 'scene', title, position: { parentId } });
  const s1 = scene(manuscript, 'S1');
  const a = structure.addNode({ type: 'chapter', title: 'A', position: { parentId: manuscript } });
  structure.addNode({ type: 'chapter', title: 'empty', position: { parentId: manuscript } });
  const s2 = scene(a, 'S2');
  const b = structure.addNode({ type: 'chapter', title: 'B', position: { parentId: manuscript } });
  const folder = structure.addNode({ type: 'folder', title: 'F', position: { parentId: b } });
  const s3 = scene(folder, 'S3');
  const s4 = scene(manuscript, 'S4');
  structure.setMentions(s1, ['e1', 'e2', 'e1']);
  structure.setMentions(s3, ['e1']);

  it('numbers chapters as their scenes are met: S1 to S4 give 1, 1, 2, 2', () => {
    const numbers = chapterNumbers(structure);
    expect([s1, s2, s3, s4].map((id) => numbers.get(id))).toEqual([1, 1, 2, 2]);
  });

  it('counts a scene once however often it names an entity', () => {
    expect(Object.fromEntries(appearanceCounts(structure))).toEqual({ e1: 2, e2: 1 });
  });
});

describe('search', () => {
  const eleve = entity('x', { name: 'Élève', summary: 'au lycée', fields: { age: 17, notes: 'Timide', tags: ['secret'] } });
  it.each([
    ['eleve', true],
    ['  ', true],
    ['LYCEE', true],
    ['timide', true],
    ['17', false],
    ['secret', false],
    ['prof', false],
  ])('%j finds Élève: %s', (query, found) => {
    expect(matchesQuery(eleve, query)).toBe(found);
  });
});

describe('field values', () => {
  it.each<[string, number | null]>([['3,5', 3.5], ['12', 12], [' -2.25 ', -2.25], ['', null], ['  ', null], ['abc', null], ['1,2,3', null]])(
    'parseNumber %j is %s',
    (text, n) => {
      expect(parseNumber(text)).toBe(n);
    },
  );

  it('parseOptions trims, drops empty parts and repeats', () => {
    expect(parseOptions(' rouge, ,vert,rouge ,')).toEqual(['rouge', 'vert']);
  });

  const fields = ['a', 'b', 'c'].map((id) => ({ id, label: id, kind: 'text' }) as FieldDef);
  it.each<[number, -1 | 1, string]>([[1, -1, 'bac'], [1, 1, 'acb'], [0, -1, 'abc'], [2, 1, 'abc']])('moveField %i by %i gives %s', (index, step, order) => {
    expect(moveField(fields, index, step).map((f) => f.id).join('')).toBe(order);
  });
});

describe('looks and relations', () => {
  it.each([
    [{ icon: 'star', builtin: 'place' as const }, 'star', 'sage'],
    [{ icon: 'bogus', builtin: 'character' as const }, 'user-round', 'blue'],
    [{ icon: 'bogus', builtin: null }, 'tag', 'plum'],
    [null, 'tag', 'plum'],
  ])('%j shows %s in %s', (template, icon, tone) => {
    expect([templateIcon(template), templateTone(template)]).toEqual([icon, tone]);
  });

  it('lists relations by creation, leaving out missing and trashed ends', () => {
    const others = new Map([['b', entity('b')], ['c', entity('c', { trashedAt: 5 })], ['d', entity('d')]]);
    const relations: Relation[] = [
      { id: 'r1', from: 'a', to: 'd', label: 'sœur', createdAt: 3 },
      { id: 'r2', from: 'b', to: 'a', label: 'ami', createdAt: 1 },
      { id: 'r3', from: 'a', to: 'c', label: 'x', createdAt: 2 },
      { id: 'r4', from: 'a', to: 'gone', label: 'y', createdAt: 0 },
    ];
    expect(relatedEntities(relations, 'a', (id) => others.get(id)).map(({ relation, other }) => [relation.id, other.id])).toEqual([['r2', 'b'], ['r1', 'd']]);
  });
});

describe('mention suggestions', () => {
  const templates = new Map<string, EntityTemplate>([['t', { id: 't', name: 'Lieu', icon: 'bogus', builtin: 'place', fields: [] } as unknown as EntityTemplate]]);
  const names = ['Élise', 'Éloi', 'Émile', 'Hélène', 'Adèle', 'Lélia', 'Mélanie', 'Pélagie', 'Célestin', 'Zélie'];
  const entities = names.map((name, n) => entity(`e${n}`, { name, trashedAt: name === 'Éloi' ? 1 : null }));

  it('offers the first eight folded matches in the world’s order, never a trashed sheet', () => {
    const found = mentionSuggestions(entities, templates, 'EL');
    expect(found.map((s) => s.name)).toEqual(['Élise', 'Hélène', 'Adèle', 'Lélia', 'Mélanie', 'Pélagie', 'Célestin', 'Zélie']);
    expect(found[0]).toEqual({ id: 'e0', name: 'Élise', icon: 'map-pin', templateName: 'Lieu' });
  });

  it('stops at eight: the ninth match is not offered', () => {
    expect(mentionSuggestions(entities, templates, '')).toHaveLength(8);
  });
});
