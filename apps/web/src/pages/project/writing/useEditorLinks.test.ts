// @vitest-environment happy-dom
import { ProjectStructure, ProjectWorld, can, type CollabRole } from '@ombrail/core';
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { MAX_SUGGESTIONS, suggestEntities, useMentions, useTrackChanges } from './useEditorLinks';

// The member's role in the project, as the project's card gives it.
const member = vi.hoisted(() => ({ role: 'owner' as string }));
vi.mock('../../../lib/hooks/collab', () => ({
  useRole: () => ({ role: member.role, can: (action: Parameters<typeof can>[1]) => can(member.role as CollabRole, action), loading: false }),
}));

afterEach(() => {
  cleanup();
  localStorage.clear();
});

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

describe('useTrackChanges', () => {
  it.each([
    [null, false],
    ['true', true],
    ['"yes"', false],
    ['1', false],
  ])('reads %s as %s, per project', (raw, on) => {
    if (raw !== null) localStorage.setItem('ombrail.revisions.p1', raw);
    const { result, rerender } = renderHook(({ id }) => useTrackChanges(id), { initialProps: { id: 'p1' } });
    expect(result.current[0]).toBe(on);
    act(() => result.current[1](!on));
    expect(localStorage.getItem('ombrail.revisions.p1')).toBe(String(!on));
    rerender({ id: 'p2' });
    expect(result.current[0]).toBe(false);
    expect(localStorage.getItem('ombrail.revisions.p2')).toBeNull();
  });
});

describe('useMentions', () => {
  it("writes the text's entities to its node, and ignores a node deleted meanwhile", () => {
    const structure = ProjectStructure.create(new Y.Doc(), { title: 'Nuit', type: 'novel', language: 'fr' });
    const scene = structure.scenesInOrder()[0]!.id;
    const { result, rerender } = renderHook(({ id }) => useMentions(structure, id), { initialProps: { id: scene } });
    const write = result.current;
    rerender({ id: scene });
    expect(result.current).toBe(write);
    write(['01hzzzzzzzzzzzzzzzzzzzzzza', '01hzzzzzzzzzzzzzzzzzzzzzza']);
    expect(structure.node(scene)!.mentions).toEqual(['01hzzzzzzzzzzzzzzzzzzzzzza']);
    structure.trashNode(scene);
    structure.deleteForever(scene);
    expect(() => write(['01hzzzzzzzzzzzzzzzzzzzzzzb'])).not.toThrow();
  });

  it('writes nothing for a reader, whose structure changes the server refuses', () => {
    const structure = ProjectStructure.create(new Y.Doc(), { title: 'Nuit', type: 'novel', language: 'fr' });
    const scene = structure.scenesInOrder()[0]!.id;
    member.role = 'beta_reader';
    const { result } = renderHook(() => useMentions(structure, scene));
    result.current(['01hzzzzzzzzzzzzzzzzzzzzzza']);
    expect(structure.node(scene)!.mentions).toEqual([]);
    member.role = 'owner';
  });
});
