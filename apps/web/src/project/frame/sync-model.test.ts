import { ProjectStructure, textDocName, type SyncState } from '@ombrail/core';
import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { byteSize, displaySync, nodeIdOfDoc } from './sync-model';

const engine = (status: SyncState['status'], lastSyncAt: number | null = 1): SyncState => ({
  status,
  pending: 0,
  lastSyncAt,
  conflicts: 0,
  error: null,
});

describe('displaySync', () => {
  it.each([
    ['never synchronised', engine('synced', null), true, false, 'local'],
    ['synchronised once', engine('synced'), true, false, 'synced'],
    ['failed save, even offline', engine('offline'), false, true, 'error'],
    ['failed save over a conflict', engine('conflict'), true, true, 'error'],
    ['no network while the engine says synced', engine('synced'), false, false, 'offline'],
    ['engine offline while the network is up', engine('offline', null), true, false, 'offline'],
    ['syncing', engine('syncing'), true, false, 'syncing'],
    ['conflict', engine('conflict'), true, false, 'conflict'],
    ['engine error', engine('error'), true, false, 'error'],
  ] as const)('%s', (_, state, online, saveFailed, shown) => {
    expect(displaySync(state, online, saveFailed)).toBe(shown);
  });

  // Changes held back for the role or refused by the server stay on this device.
  it.each([
    ['synchronised, with changes that will not leave', engine('synced'), true, false, 'local'],
    ['the same while syncing', engine('syncing'), true, false, 'syncing'],
    ['the same offline', engine('synced'), false, false, 'offline'],
    ['the same with a failed save', engine('synced'), true, true, 'error'],
  ] as const)('%s', (_, state, online, saveFailed, shown) => {
    expect(displaySync(state, online, saveFailed, { unsent: true })).toBe(shown);
  });

  // The writer's latest changes, typed since the last cycle began, are not on the server yet.
  it.each([
    ['synchronised before the latest keys', engine('synced'), true, false, false, 'syncing'],
    ['never synchronised', engine('synced', null), true, false, false, 'local'],
    ['with changes that will not leave', engine('synced'), true, false, true, 'local'],
    ['offline', engine('synced'), false, false, false, 'offline'],
    ['with a failed save', engine('synced'), true, true, false, 'error'],
    ['conflict', engine('conflict'), true, false, false, 'conflict'],
  ] as const)('typed: %s', (_, state, online, saveFailed, unsent, shown) => {
    expect(displaySync(state, online, saveFailed, { unsent, typed: true })).toBe(shown);
  });
});

describe('byteSize', () => {
  it.each([
    [0, 0, 'b'],
    [-5, 0, 'b'],
    [Number.NaN, 0, 'b'],
    [12.6, 13, 'b'],
    [1023, 1023, 'b'],
    [1024, 1, 'kb'],
    [1536, 1.5, 'kb'],
    [1048575, 1024, 'kb'],
    [1048576, 1, 'mb'],
    [3.25 * 1024 ** 3, 3.3, 'gb'],
    [5 * 1024 ** 4, 5120, 'gb'],
  ])('%d bytes', (bytes, n, unit) => {
    expect(byteSize(bytes)).toEqual({ n, unit });
  });
});

describe('nodeIdOfDoc', () => {
  const structure = ProjectStructure.create(new Y.Doc(), { title: 'Roman', type: 'novel', language: 'fr' }, 1);
  const scene = structure.scenesInOrder()[0]!;
  const roots = structure.roots();
  const note = structure.addNode({ type: 'scene', title: 'Brouillon', position: { parentId: roots.manuscript } });
  structure.trashNode(note);

  it('finds a scene, and a node in the trash', () => {
    expect(nodeIdOfDoc(structure, textDocName(scene.docId!))).toBe(scene.id);
    expect(nodeIdOfDoc(structure, textDocName(structure.node(note)!.docId!))).toBe(note);
  });

  it.each(['doc:unknown', scene.docId!, 'structure', ''])('gives null for %j', (name) => {
    expect(nodeIdOfDoc(structure, name)).toBeNull();
  });
});
