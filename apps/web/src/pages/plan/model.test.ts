import { ProjectStructure, type BinderNodeData, type StoryTime, type TimelineLane } from '@ombrail/core';
import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { ALL_COLUMNS, DEFAULT_COLUMNS, cardTarget, keepCards, sanitizeColumns, timelineModel, toOutline, readZoom, type TimelineLabels } from './model';

describe('cardTarget', () => {
  const structure = ProjectStructure.create(new Y.Doc(), { title: 'R', type: 'blank', language: 'fr' }, 1);
  const manuscript = structure.roots().manuscript;
  const chapter = structure.addNode({ type: 'chapter', title: 'C', position: { parentId: manuscript } });
  const folder = structure.addNode({ type: 'folder', title: 'F', position: { parentId: chapter } });
  const inFolder = structure.addNode({ type: 'scene', title: 'S', position: { parentId: folder } });

  it.each([
    ['before a card in a folder: into the folder, before it', { columnId: chapter, beforeId: inFolder }, { parentId: folder, beforeId: inFolder }],
    ['at the end: the end of the column', { columnId: chapter, beforeId: null }, { parentId: chapter, beforeId: null }],
    ['before an unknown card: the end of the column', { columnId: chapter, beforeId: 'gone' }, { parentId: chapter, beforeId: null }],
  ])('%s', (_, move, target) => {
    expect(cardTarget(structure, move)).toEqual(target);
  });
});

describe('sanitizeColumns', () => {
  it.each<[unknown, readonly string[]]>([
    [['keywords', 'title', 'keywords', 'bogus'], ['title', 'keywords']],
    [{ title: true }, DEFAULT_COLUMNS],
    [[], ['title']],
    [[...ALL_COLUMNS].reverse(), ALL_COLUMNS],
  ])('%j', (stored, columns) => {
    expect(sanitizeColumns(stored)).toEqual(columns);
  });

  it.each([['week', 'week'], ['month', 'day'], [7, 'day'], [null, 'day']])('zoom %j reads as %s', (stored, zoom) => {
    expect(readZoom(stored)).toBe(zoom);
  });
});

const node = (id: string, title = id): BinderNodeData => ({
  id, type: 'scene', parentId: 'c', order: 'a', title, docId: null, synopsis: '', status: 'draft', label: null, pov: '',
  when: '', wordGoal: null, keywords: [], words: 5, notes: '', mentions: [], trashedFrom: null, createdAt: 0, updatedAt: 0,
});
const at = (day: number | null, date: string | null = null, time: string | null = null): StoryTime => ({ day, date, time });
const labels: TimelineLabels = {
  noPov: 'none', untitled: 'untitled', day: (n) => `D${n}`, week: (n) => `W${n}`, weekOf: (d) => `week of ${d}`, date: (d) => `on ${d}`,
};

describe('timelineModel', () => {
  const lane = (pov: string | null, ...items: [string, StoryTime][]): TimelineLane => ({ pov, items: items.map(([id, time]) => ({ node: node(id), time })) });

  it('groups days 0, 1, 7 and 8 into weeks 0, 1, 1 and 2', () => {
    const model = timelineModel([lane('A', ['s0', at(0)], ['s1', at(1)], ['s7', at(7)], ['s8', at(8)])], 'week', labels);
    expect(model.scenes.map((s) => s.day)).toEqual([0, 1, 1, 2]);
    expect(model.days).toEqual([{ id: 0, label: 'W0' }, { id: 1, label: 'W1' }, { id: 2, label: 'W2' }]);
  });

  it('names a week after its earliest dated scene and a day after its date', () => {
    const lanes = [lane('A', ['late', at(20003, '2024-10-05')]), lane('B', ['early', at(20001, '2024-10-03', '08:20')])];
    expect(timelineModel(lanes, 'week', labels).days.map((d) => d.label)).toEqual(['week of 2024-10-03']);
    const byDay = timelineModel(lanes, 'day', labels);
    expect(byDay.days.map((d) => d.label)).toEqual(['on 2024-10-03', 'on 2024-10-05']);
    expect(byDay.scenes.find((s) => s.id === 'early')).toMatchObject({ pov: 'B', time: '08:20', title: 'early' });
  });

  it('colours lanes in turn, the seventh like the first, and names the lane without point of view', () => {
    const lanes = [...'ABCDEF'.split('').map((p) => lane(p, [p, at(1)])), lane(null, ['x', at(2)])];
    const model = timelineModel(lanes, 'day', labels);
    expect(model.lanes.map((l) => l.label)).toEqual([1, 2, 3, 4, 5, 6, 1]);
    expect(model.lanes[6]).toEqual({ pov: '', label: 1, name: 'none' });
  });

  it('gives no lane to a point of view with only undated scenes, listing them as unplaced', () => {
    const model = timelineModel([lane('A', ['u', at(null)]), lane('B', ['d', at(3)])], 'day', labels);
    expect(model.lanes).toEqual([{ pov: 'B', label: 1 }]);
    expect(model.unplaced.map((n) => n.id)).toEqual(['u']);
  });
});

describe('toOutline', () => {
  it('reads words from the cell when shown, the node otherwise, 0 when unreadable; blank titles are untitled', () => {
    const rows = toOutline(
      [
        { node: node('a', '  '), depth: 0, cells: { words: '12' } },
        { node: { ...node('b'), type: 'chapter' }, depth: 0, cells: {} },
        { node: node('c'), depth: 1, cells: { words: 'n/a' } },
      ],
      'untitled',
    );
    expect(rows.map((r) => [r.kind, r.title, r.words])).toEqual([['scene', 'untitled', 12], ['container', 'b', 5], ['scene', 'c', 0]]);
  });
});

describe('keepCards', () => {
  const card = (id: string, title = id) => ({ id, title, synopsis: '', status: 'draft' as const, words: 0, label: null });
  it('keeps the last board’s object for an unchanged card, a new one for a changed card, and forgets cards gone', () => {
    const kept = new Map();
    const first = keepCards([{ id: 'c', title: 'C', scenes: [card('a'), card('b'), card('x')] }], kept);
    const second = keepCards([{ id: 'c', title: 'C', scenes: [card('b'), card('a', 'A2')] }], kept);
    expect(second[0]!.scenes[0]).toBe(first[0]!.scenes[1]);
    expect(second[0]!.scenes[1]).not.toBe(first[0]!.scenes[0]);
    expect(second[0]!.scenes[1]!.title).toBe('A2');
    expect([...kept.keys()]).toEqual(['b', 'a']);
  });
});
