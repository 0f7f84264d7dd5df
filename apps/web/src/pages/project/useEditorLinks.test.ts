import { ProjectWorld } from '@ombrail/core';
import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { MAX_SUGGESTIONS, suggestEntities } from './useEditorLinks';

function world(names: string[]) {
  const made = new ProjectWorld(new Y.Doc());
  made.ensureDefaultTemplates('fr');
  const template = made.templates()[0]!;
  const ids = names.map((name) => made.addEntity({ templateId: template.id, name }));
  return { made, template, ids };
}

describe('suggestEntities', () => {
  it('matches without accents or case, starts first, in the world order within a rank', () => {
    const { made, template, ids } = world(['Marc Éloi', 'Élise', 'Hélène', 'eliott', 'Bob']);
    made.trashEntity(ids[3]!);
    const found = suggestEntities(made, '  ÉLI ');
    expect(found.map((s) => s.name)).toEqual(['Élise']);
    expect(found[0]).toEqual({ id: ids[1], name: 'Élise', icon: template.icon, templateName: template.name });
    expect(suggestEntities(made, 'lo').map((s) => s.name)).toEqual(['Marc Éloi']);
    const inWorldOrder = made.entities().map((e) => e.name).filter((name) => name === 'Marc Éloi' || name === 'Hélène');
    expect(suggestEntities(made, 'e').map((s) => s.name)).toEqual(['Élise', ...inWorldOrder]);
  });

  it('offers at most eight, the empty query ranking every entity first', () => {
    const { made } = world(Array.from({ length: 12 }, (_, i) => `Personnage ${i}`));
    expect(suggestEntities(made, '')).toHaveLength(MAX_SUGGESTIONS);
    expect(suggestEntities(made, '').map((s) => s.name)).toEqual(made.entities().slice(0, 8).map((e) => e.name));
  });

  it('gives nothing without a world', () => {
    expect(suggestEntities(null, 'a')).toEqual([]);
  });
});
