import { existsSync } from 'node:fs';
import { contentOf, nodeFromJson, plainText, setBlock } from '@ombrail/core';
import { SqliteStorage, type StorageAdapter } from '@ombrail/storage';
import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { CommandHost, commandHostPath, hostDriver } from '../../../packages/storage/test/command-host';
import { DOC, PROJECT, closeLater, device, docFrom, fingerprint, para, server, shared } from './sync-world';

describe('two devices over the account server', () => {
  it('converge after online edits on both', async () => {
    const on = await server();
    const a = await device(on, { name: 'Bureau' });
    const b = await device(on, { name: 'Portable' });
    const block = await shared(on, a, b);
    await b.edit(PROJECT, DOC, (doc) => setBlock(contentOf(doc), block, para('Il pleuvait fort.')));
    await a.edit(PROJECT, DOC, (doc) => contentOf(doc).insert(1, [nodeFromJson(para('La nuit tombait.'))]));
    await b.engine.syncNow();
    await a.engine.syncNow();
    await b.engine.syncNow();
    const expected = fingerprint(await a.doc(PROJECT, DOC));
    expect(expected.blocks).toEqual([para('Il pleuvait fort.'), para('La nuit tombait.')]);
    expect(fingerprint(await b.doc(PROJECT, DOC))).toEqual(expected);
    expect(fingerprint(docFrom(on.docState(DOC)))).toEqual(expected);
    expect(await a.storage.outboxSize()).toBe(0);
  });

  /**
   * Both devices rewrite the same paragraph offline. B's push is carried out
   * but its answer is lost, so both devices then see the other's work and
   * settle the same divergence, each on its own.
   */
  async function bothOffline(strategy: 'crdt' | 'lww' | 'manual', storages: [StorageAdapter?, StorageAdapter?] = []) {
    const on = await server();
    const a = await device(on, { name: 'Bureau', strategy, storage: storages[0] });
    const b = await device(on, { name: 'Portable', strategy, storage: storages[1], time: 1_700_000_009_000 });
    const block = await shared(on, a, b);
    a.engine.setOnline(false);
    b.engine.setOnline(false);
    await a.edit(PROJECT, DOC, (doc) => setBlock(contentOf(doc), block, para('Il pleuvait, dit-elle.')));
    await b.edit(PROJECT, DOC, (doc) => setBlock(contentOf(doc), block, para('Il neigeait.')));
    a.engine.setOnline(true);
    b.engine.setOnline(true);
    on.dropAfterHandling('POST', '/sync/push');
    await b.engine.syncNow();
    expect(b.engine.state().status).toBe('offline');
    await a.engine.syncNow();
    for (const next of [b, a, b, a, b]) await next.engine.syncNow();
    return { on, a, b };
  }

  it.each(['crdt', 'lww', 'manual'] as const)('converge byte for byte after offline edits of one paragraph under %s', async (strategy) => {
    const { on, a, b } = await bothOffline(strategy);
    const expected = fingerprint(await a.doc(PROJECT, DOC));
    expect(fingerprint(await b.doc(PROJECT, DOC))).toEqual(expected);
    expect(fingerprint(docFrom(on.docState(DOC)))).toEqual(expected);
    // The dropped answer did not make the push count twice.
    expect(new Set(on.log(PROJECT).map((entry) => entry.key)).size).toBe(on.log(PROJECT).length);
    if (strategy === 'crdt') {
      expect(expected.blocks).toHaveLength(1);
      return;
    }
    // The later device's paragraph stands, once.
    expect(expected.blocks).toEqual([para('Il neigeait.')]);
    const settled = [...a.events, ...b.events].filter((event) => event.type === (strategy === 'lww' ? 'lww' : 'conflict'));
    expect(settled).toHaveLength(2);
    if (strategy === 'manual') {
      const [local] = await a.storage.listConflicts(PROJECT);
      expect(local).toMatchObject({ status: 'open', local: { text: 'Il pleuvait, dit-elle.' }, remote: { text: 'Il neigeait.' } });
    }
    // Versions and conflicts reached the server: nothing waits on either device.
    for (const side of [a, b]) {
      expect(await side.storage.outboxSize()).toBe(0);
      expect(await side.storage.listActions()).toEqual([]);
    }
  });

  it.runIf(existsSync(commandHostPath()))('converge over the SQLite store of the program', async () => {
    const host = CommandHost.start();
    closeLater({ close: () => host.stop() });
    const { a, b } = await bothOffline('lww', [new SqliteStorage(hostDriver(host, 'ombrail-a')), new SqliteStorage(hostDriver(host, 'ombrail-b'))]);
    expect(fingerprint(await b.doc(PROJECT, DOC))).toEqual(fingerprint(await a.doc(PROJECT, DOC)));
    expect((await a.storage.listActions()).map((action) => action.type)).toEqual([]);
  });

  async function settledIds(strategy: 'lww' | 'manual', kill: boolean) {
    const on = await server();
    const a = await device(on, { name: 'Bureau', strategy });
    const b = await device(on, { name: 'Portable', strategy, time: 1_700_000_009_000 });
    const block = await shared(on, a, b);
    a.engine.setOnline(false);
    await a.edit(PROJECT, DOC, (doc) => setBlock(contentOf(doc), block, para('A')));
    await b.edit(PROJECT, DOC, (doc) => setBlock(contentOf(doc), block, para('B')));
    await b.engine.syncNow();
    a.engine.setOnline(true);
    const versions: string[] = [];
    on.http.on('POST', '/api/v1/projects/:id/versions', (request) => {
      versions.push(String((request.json as { id: string }).id));
      return { status: 503 };
    });
    if (kill) {
      const gate = on.gate('GET', '/sync/pull');
      void a.engine.syncNow();
      await gate.arrived;
      // The page ends with the push acknowledged and nothing settled.
      expect(await a.storage.outboxSize()).toBe(1);
      a.restart();
    }
    await a.engine.syncNow();
    // The next cycle sends the kept version, which this server refuses for now.
    await a.engine.syncNow();
    return {
      versions,
      actions: (await a.storage.listActions()).map((action) => action.id),
      conflicts: (await a.storage.listConflicts(PROJECT)).map((conflict) => conflict.id),
    };
  }

  it.each(['lww', 'manual'] as const)('settles a divergence interrupted between push and settlement with the same ids under %s', async (strategy) => {
    const straight = await settledIds(strategy, false);
    const killed = await settledIds(strategy, true);
    expect(straight.versions.length + straight.conflicts.length).toBe(1);
    expect(straight.actions).toHaveLength(strategy === 'lww' ? 1 : 0);
    expect(killed).toEqual(straight);
  });

  it('brings a third, fresh device up from pruned snapshots', async () => {
    const on = await server({ compactAfterUpdates: 2 });
    const a = await device(on, { name: 'Bureau' });
    const b = await device(on, { name: 'Portable' });
    const block = await shared(on, a, b);
    for (const word of ['un', 'deux', 'trois', 'quatre']) {
      await a.edit(PROJECT, DOC, (doc) => setBlock(contentOf(doc), block, para(`Il pleuvait ${word}.`)));
      await a.engine.syncNow();
      // The server hints compaction in the pages it answers: B pulls and compacts.
      await b.engine.syncNow();
    }
    expect(on.hasSnapshot(DOC)).toBe(true);
    expect(on.log(PROJECT).some((entry) => entry.docName === DOC && entry.seq <= 2)).toBe(false);
    const c = await device(on, { name: 'Tablette' });
    await c.engine.syncNow();
    const expected = fingerprint(await a.doc(PROJECT, DOC));
    expect(expected.blocks).toEqual([para('Il pleuvait quatre.')]);
    expect(fingerprint(await c.doc(PROJECT, DOC))).toEqual(expected);
    expect(fingerprint(await b.doc(PROJECT, DOC))).toEqual(expected);
    expect(on.oracleFailures).toEqual([]);
  });

  it('refuses a role without the right to write, and keeps the refused work on the device', async () => {
    const on = await server();
    const owner = await device(on, { name: 'Bureau' });
    const reader = await device(on, { name: 'Liseuse', email: 'lecteur@example.org' });
    await owner.api.putProject(PROJECT, { title: 'Roman' });
    on.share(PROJECT, 'lecteur@example.org', 'viewer');
    await reader.engine.syncNow();
    await reader.edit(PROJECT, DOC, (doc) => contentOf(doc).insert(0, [nodeFromJson(para('Note'))]));
    await reader.engine.syncNow();
    expect(reader.events).toContainEqual({ type: 'error', projectId: PROJECT, code: 'forbidden', docName: DOC });
    expect(await reader.storage.outboxSize()).toBe(1);
    // Never "synced" while the server refuses what this device holds, a later quiet cycle included.
    await reader.engine.syncNow();
    expect(reader.engine.state()).toMatchObject({ status: 'error', error: 'forbidden' });
    // A co-author may write the text directly (a proofreader only through tracked revisions).
    on.share(PROJECT, 'lecteur@example.org', 'coauthor');
    await reader.engine.syncNow();
    expect(await reader.storage.outboxSize()).toBe(0);
    expect(reader.engine.state()).toMatchObject({ status: 'synced', error: null });
  });

  it.each([
    ['unsent words', true],
    ['nothing unsent', false],
  ] as const)('asks once about a project a member lost while closed, with %s', async (_case, typed) => {
    const on = await server();
    const owner = await device(on, { name: 'Bureau' });
    const member = await device(on, { name: 'Portable', email: 'coautrice@example.org' });
    await owner.api.putProject(PROJECT, { title: 'Roman' });
    await owner.edit(PROJECT, DOC, (doc) => contentOf(doc).insert(0, [nodeFromJson(para('Il pleuvait.'))]));
    await owner.engine.syncNow();
    on.share(PROJECT, 'coautrice@example.org', 'coauthor');
    await member.engine.syncNow();
    expect((await member.storage.getProject(PROJECT))?.role).toBe('coauthor');
    member.engine.setOnline(false);
    if (typed) await member.edit(PROJECT, DOC, (doc) => ((contentOf(doc).get(0) as Y.XmlElement).get(0) as Y.XmlText).insert(0, 'Ce soir, '));
    await member.close();
    const memberId = (await member.api.me()).id;
    await owner.api.removeMember(PROJECT, memberId);
    // The program opens again: its first status no longer lists the project.
    member.restart();
    await member.engine.syncNow();
    const record = await member.storage.getProject(PROJECT);
    if (typed) {
      expect(member.events).toContainEqual({ type: 'project-orphaned', projectId: PROJECT });
      // Kept to be read and exported, no longer offered for writing; the unsent words are still there.
      expect(record?.role).toBe('viewer');
      expect(plainText(await member.doc(PROJECT, DOC))).toBe('Ce soir, Il pleuvait.');
      expect(await member.storage.outboxSize(PROJECT)).toBe(1);
    } else {
      expect(member.events).toContainEqual({ type: 'project-removed', projectId: PROJECT });
      expect(record).toBeUndefined();
    }
    expect(member.engine.state().status).toBe('synced');
  });
});
