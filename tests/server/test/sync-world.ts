// Shared pieces of the end-to-end sync tests: a stateful server and signed-in
// devices closed after each test, a shared project with a first paragraph,
// and what tells two replicas apart.
import { contentOf, nodeFromJson, readBlocks, type PmNodeJson } from '@ombrail/core';
import { afterEach, expect } from 'vitest';
import * as Y from 'yjs';
import { AccountServer } from '@ombrail/account-server';
import { SimDevice, type DeviceOptions } from './sync-device';

export const PROJECT = '0000000000000000000000000p';
export const DOC = 'doc:000000000000000000000000d1';
export const para = (text: string): PmNodeJson => ({ type: 'paragraph', content: [{ type: 'text', text }] });

const open: { close(): Promise<void> }[] = [];
afterEach(async () => {
  for (const item of open.splice(0).reverse()) await item.close();
});

export async function server(options: Parameters<typeof AccountServer.start>[0] = {}) {
  const instance = await AccountServer.start({ oracle: true, ...options });
  open.push(instance);
  return instance;
}

export async function device(on: AccountServer, options: Partial<DeviceOptions> & { name: string }) {
  const instance = await SimDevice.sign(on, { email: 'auteur@example.org', ...options });
  open.push(instance);
  return instance;
}

/** Closed after the test, in reverse order of arrival. */
export function closeLater(item: { close(): Promise<void> }): void {
  open.push(item);
}

/** Blocks, state vector and snapshot of a document: equal on two replicas only when they converged. */
export function fingerprint(doc: Y.Doc) {
  return {
    blocks: [...readBlocks(doc).values()],
    vector: Buffer.from(Y.encodeStateVector(doc)).toString('hex'),
    snapshot: Buffer.from(Y.encodeSnapshot(Y.snapshot(doc))).toString('hex'),
  };
}

export function docFrom(state: Uint8Array): Y.Doc {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, state);
  return doc;
}

/** One device creates the project and a first paragraph; the others take it in. */
export async function shared(on: AccountServer, a: SimDevice, ...others: SimDevice[]) {
  await a.api.putProject(PROJECT, { title: 'Roman' });
  await a.engine.syncNow();
  for (const other of others) await other.engine.syncNow();
  await a.edit(PROJECT, DOC, (doc) => contentOf(doc).insert(0, [nodeFromJson(para('Il pleuvait.'))]));
  await a.engine.syncNow();
  for (const other of others) await other.engine.syncNow();
  expect(a.engine.state().status).toBe('synced');
  for (const other of others) expect(fingerprint(await other.doc(PROJECT, DOC))).toEqual(fingerprint(await a.doc(PROJECT, DOC)));
  return [...readBlocks(await a.doc(PROJECT, DOC)).keys()][0]!;
}
