import type { CollabRole } from '@ombrail/core';
import { MemoryStorage } from '@ombrail/storage';
import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { DEFAULT_WRITING_PREFERENCES } from '../local/writing';
import { createOrganisation } from './service';
import type { OrganisationDeps } from './types';

function organisation(role: CollabRole, more: Partial<OrganisationDeps> = {}) {
  const storage = new MemoryStorage();
  const deps: OrganisationDeps = {
    storage,
    api: null,
    now: () => Date.UTC(2026, 5, 15, 12),
    onError: (error) => {
      throw error;
    },
    writingChanged: () => undefined,
    readStructure: async () => null,
    readText: async () => null,
    openComments: () => Promise.reject(new Error('unused')),
    withStructure: () => Promise.reject(new Error('unused')),
    listProjects: () => storage.listProjects(),
    preferences: async () => ({ ...DEFAULT_WRITING_PREFERENCES, dailyGoal: 300 }),
    roleOf: () => role,
    ...more,
  };
  return { storage, service: createOrganisation(deps) };
}

describe('organisation service', () => {
  it('gives every screen the same models of a structure', () => {
    const { service } = organisation('owner');
    const doc = new Y.Doc();
    expect(service.models(doc)).toBe(service.models(doc));
    expect(service.models(doc).world.doc).toBe(doc);
  });

  it.each([
    ['owner', true],
    ['coauthor', true],
    ['editor', false],
    ['viewer', false],
    ['beta_reader', false],
  ] as const)('a %s opening the world page writes templates: %s', (role, writes) => {
    const { service } = organisation(role);
    const doc = new Y.Doc();
    let updates = 0;
    doc.on('update', () => (updates += 1));
    service.ensureTemplates(doc, 'fr', 'p');
    const first = updates;
    service.ensureTemplates(doc, 'fr', 'p');
    expect(first > 0).toBe(writes);
    expect(updates).toBe(first);
  });

  it('counts the statistics over this device and the goal of the preferences', async () => {
    const { storage, service } = organisation('owner');
    await storage.addWritingDay({ day: '2026-06-15', projectId: 'p', words: 120, seconds: 600 });
    await storage.addWritingDay({ day: '2026-06-15', projectId: 'q', words: 30, seconds: 60 });
    expect((await service.writingStats()).today).toEqual({ words: 150, seconds: 660, goal: 300 });
    expect((await service.writingStats('p')).today.words).toBe(120);
  });
});
