import type { ProjectRecord } from '@ombrail/storage';
import { describe, expect, it } from 'vitest';
import { inTab, LIBRARY_TABS, matchesQuery, parseWordGoal, entryPath, resumeCandidate, sameRecord, summarize, type LibraryTab } from './model';

function record(patch: Partial<ProjectRecord>): ProjectRecord {
  return {
    id: 'p1', title: 'Titre', subtitle: '', type: 'novel', language: 'fr', coverTone: 'blue', words: 100,
    wordGoal: null, deadline: null, createdAt: 0, updatedAt: 0, openedAt: null, lastNodeId: null,
    archived: false, trashedAt: null, ...patch,
  };
}

function tabsOf(r: ProjectRecord): LibraryTab[] {
  return LIBRARY_TABS.filter((tab) => inTab(r, tab));
}

describe('inTab', () => {
  it.each([
    ['created here', {}, ['all', 'mine']],
    ['owner', { role: 'owner' as const }, ['all', 'mine']],
    ['editor', { role: 'editor' as const }, ['all', 'shared']],
    ['archived', { archived: true }, ['archived']],
    ['binned', { trashedAt: 5 }, ['trash']],
    ['archived and binned', { archived: true, trashedAt: 5 }, ['trash']],
  ])('%s', (_name, patch, tabs) => {
    expect(tabsOf(record(patch))).toEqual(tabs);
  });

  it('counts binned projects out of the summary', () => {
    const summary = summarize([record({ words: 10 }), record({ words: 7, archived: true }), record({ words: 99, trashedAt: 1 })]);
    expect(summary).toEqual({ count: 2, words: 17, counts: { all: 1, mine: 1, shared: 0, archived: 1, trash: 1 } });
  });
});

describe('matchesQuery', () => {
  it.each([
    ['eleve', 'Élève', '', true],
    ['ÉLÈVE', 'eleve', '', true],
    ['   ', 'Anything', '', true],
    ['nuit', 'Jour', 'La Nuit tombe', true],
    ['nuit', 'Jour', 'Soir', false],
  ])('%j in %j / %j', (query, title, subtitle, found) => {
    expect(matchesQuery(record({ title, subtitle }), query)).toBe(found);
  });
});

describe('resumeCandidate', () => {
  it('never picks an archived or binned project, and keeps the first on equal times', () => {
    const list = [
      record({ id: 'archived', openedAt: 50, archived: true }),
      record({ id: 'binned', openedAt: 50, trashedAt: 1 }),
      record({ id: 'first', openedAt: 20 }),
      record({ id: 'second', openedAt: 20 }),
      record({ id: 'never', openedAt: null }),
    ];
    expect(resumeCandidate(list)?.id).toBe('first');
    expect(resumeCandidate(list.slice(0, 2))).toBeUndefined();
  });

  it('leads back to the last node only when asked and known', () => {
    expect(entryPath(record({ id: 'a', lastNodeId: 'n' }), true)).toBe('/p/a/n/n');
    expect(entryPath(record({ id: 'a', lastNodeId: 'n' }))).toBe('/p/a');
    expect(entryPath(record({ id: 'a' }), true)).toBe('/p/a');
  });
});

describe('parseWordGoal', () => {
  it.each([
    ['80\u202f000', 80000],
    ['95,000', 95000],
    ['1.5', 15],
    ['', null],
    ['  ', null],
    ['-200', undefined],
    ['12k', undefined],
    ['0', undefined],
    [String(2 ** 53), undefined],
    [String(2 ** 53 - 1), 2 ** 53 - 1],
  ])('%j', (text, goal) => {
    expect(parseWordGoal(text)).toBe(goal);
  });
});

describe('sameRecord', () => {
  const ada = { id: 'u1', name: 'Ada', role: 'owner' as const, color: 'blue' };
  it.each([
    ['the same values read again', {}, {}, true],
    ['a new title', {}, { title: 'Autre' }, false],
    ['a field only one read has', {}, { syncedAt: 5 }, false],
    ['members read again', { members: [ada] }, { members: [{ ...ada }] }, true],
    ['a member renamed', { members: [ada] }, { members: [{ ...ada, name: 'Adèle' }] }, false],
    ['a member more', { members: [ada] }, { members: [ada, { ...ada, id: 'u2' }] }, false],
    ['members on one read only', {}, { members: [] }, false],
  ])('%s', (_name, a, b, same) => {
    expect(sameRecord(record(a), record(b))).toBe(same);
  });
});
