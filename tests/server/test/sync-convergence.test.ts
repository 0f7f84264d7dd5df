// Seeded runs of two devices writing into the same paragraphs, online and
// offline, under the strategies that write settlements, and with both of them
// reshaping paragraphs (headings, joins, splits) meanwhile. At the end every
// replica shows the same text, no word is there twice, and every word typed
// is in the text, in a kept version or in a conflict.
import { contentOf, nodeFromJson, nodeText, plainText, readBlocks, setBlock, type PmNodeJson, type StoredConflict } from '@ombrail/core';
import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import type { SimDevice } from './sync-device';
import { DOC, PROJECT, device, docFrom, fingerprint, para, server, shared } from './sync-world';

// More for a longer run: OMBRAIL_SYNC_SEEDS=200.
const SEEDS = Number(process.env.OMBRAIL_SYNC_SEEDS) || 20;
const STEPS = 28;

/** A small deterministic generator (mulberry32). */
function generator(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** Types a word at a word boundary of a paragraph's text. */
function typeWord(doc: Y.Doc, random: () => number, word: string): void {
  const blocks = contentOf(doc).toArray().filter((block): block is Y.XmlElement => block instanceof Y.XmlElement);
  const block = blocks[Math.floor(random() * blocks.length)];
  const text = block?.toArray().find((child): child is Y.XmlText => child instanceof Y.XmlText);
  if (!text) return;
  const content = text.toString().length === 0 ? '' : (text.toDelta() as { insert: unknown }[]).map((op) => (typeof op.insert === 'string' ? op.insert : '\uFFFC')).join('');
  const boundaries = [0, ...[...content].flatMap((char, index) => (char === ' ' ? [index + 1] : []))];
  if (random() < 0.3 || content.length === 0) text.insert(content.length, content.length === 0 ? word : ` ${word}`);
  else text.insert(boundaries[Math.floor(random() * boundaries.length)]!, `${word} `);
}

/** A paragraph's text cut at a word boundary inside it, or null when it has a single word. */
function cutOf(text: string, random: () => number): [string, string] | null {
  const spaces = [...text].flatMap((char, index) => (char === ' ' && index > 0 && index < text.length - 1 ? [index] : []));
  if (spaces.length === 0) return null;
  const at = spaces[Math.floor(random() * spaces.length)]!;
  return [text.slice(0, at), text.slice(at + 1)];
}

const withText = (node: PmNodeJson, text: string): PmNodeJson => ({ ...node, content: text === '' ? undefined : [{ type: 'text', text }] });
const heading = (text: string): PmNodeJson => ({ type: 'heading', attrs: { level: 2 }, content: [{ type: 'text', text }] });

/**
 * Reshapes a paragraph as the editor does: into a heading (or back), joined
 * into the one before, split at a word boundary, or split and its first part
 * joined into the one before.
 */
function reshape(doc: Y.Doc, random: () => number): void {
  const blocks = [...readBlocks(doc)];
  const index = Math.floor(random() * blocks.length);
  const [id, node] = blocks[index] ?? [];
  if (!id || !node) return;
  const text = nodeText(node);
  const previous = blocks[index - 1];
  const roll = random();
  if (roll < 0.25 || (!previous && roll < 0.75)) {
    setBlock(contentOf(doc), id, node.type === 'heading' ? withText({ type: 'paragraph' }, text) : heading(text));
    return;
  }
  const cut = cutOf(text, random);
  if (previous && (roll < 0.5 || !cut)) {
    setBlock(contentOf(doc), previous[0], withText(previous[1], `${nodeText(previous[1])} ${text}`.trim()));
    setBlock(contentOf(doc), id, null);
    return;
  }
  if (!cut) return;
  const block = contentOf(doc).get(index) as Y.XmlElement;
  const run = block.get(0) as Y.XmlText;
  run.delete(cut[0].length, text.length - cut[0].length);
  contentOf(doc).insert(index + 1, [nodeFromJson(para(cut[1]))]);
  if (previous && roll >= 0.75) {
    setBlock(contentOf(doc), previous[0], withText(previous[1], `${nodeText(previous[1])} ${cut[0]}`.trim()));
    setBlock(contentOf(doc), id, null);
  }
}

// A concurrent deletion of a space may join a typed word to its neighbour: it is still there.
const words = (text: string) => text.match(/w\d+/g) ?? [];

async function keptTexts(on: SimDevice): Promise<string[]> {
  const texts: string[] = [];
  for (const version of await on.api.listVersions(PROJECT, DOC)) {
    const full = await on.api.getVersion(version.id);
    texts.push(plainText(docFrom(Buffer.from(full.snapshot ?? '', 'base64'))));
  }
  for (const conflict of (await on.api.listConflicts(PROJECT, 'open')) as unknown as Pick<StoredConflict, 'local' | 'remote'>[]) {
    for (const side of [conflict.local, conflict.remote]) if (side.kind === 'text') texts.push(side.text);
  }
  return texts;
}

/** Replica ids drawn from the run's seed, each device its own: a seed gives the same merges on every run. */
function clientIds(seed: number, device: number): () => number {
  const random = generator(seed * 104_729 + device);
  return () => Math.floor(random() * 0xffff_ffff) + 1;
}

async function run(strategy: 'lww' | 'manual', seed: number, reshaping = false) {
  const random = generator(seed * 7919 + (strategy === 'lww' ? 1 : 2) + (reshaping ? 3 : 0));
  const on = await server();
  const a = await device(on, { name: 'Bureau', strategy, clientIds: clientIds(seed, 1) });
  const b = await device(on, { name: 'Portable', strategy, time: 1_700_000_000_500, clientIds: clientIds(seed, 2) });
  await shared(on, a, b);
  await a.edit(PROJECT, DOC, (doc) => contentOf(doc).insert(1, [nodeFromJson(para('La nuit tombait.'))]));
  for (const side of [a, b, a]) await side.engine.syncNow();
  const devices = [a, b];
  const online = [true, true];
  const typed: string[] = [];
  for (let step = 0; step < STEPS; step++) {
    const index = random() < 0.5 ? 0 : 1;
    const side = devices[index]!;
    side.time += 1 + Math.floor(random() * 4000);
    const roll = random();
    if (roll < 0.5) {
      const word = `w${typed.length}`;
      typed.push(word);
      await side.edit(PROJECT, DOC, (doc) => typeWord(doc, random, word));
    } else if (roll < 0.58) {
      const word = `w${typed.length}`;
      typed.push(word);
      await side.edit(PROJECT, DOC, (doc) => {
        const at = Math.floor(random() * (contentOf(doc).length + 1));
        contentOf(doc).insert(at, [nodeFromJson(para(word))]);
      });
    } else if (reshaping && roll < 0.68) {
      // Either device reshapes, against the other's typing and reshaping.
      await side.edit(PROJECT, DOC, (doc) => reshape(doc, random));
    } else if (roll < 0.8) {
      online[index] = !online[index];
      side.engine.setOnline(online[index]!);
    } else if (online[index]) {
      await side.engine.syncNow();
    }
  }
  for (const side of devices) side.engine.setOnline(true);
  for (let round = 0; round < 4; round++) for (const side of devices) await side.engine.syncNow();
  const fresh = await device(on, { name: 'Tablette', strategy, clientIds: clientIds(seed, 3) });
  await fresh.engine.syncNow();

  const expected = fingerprint(await a.doc(PROJECT, DOC));
  for (const side of [b, fresh]) expect(fingerprint(await side.doc(PROJECT, DOC)).blocks).toEqual(expected.blocks);
  expect(fingerprint(await b.doc(PROJECT, DOC))).toEqual(expected);
  expect([...readBlocks(docFrom(on.docState(DOC))).values()]).toEqual(expected.blocks);
  for (const side of devices) {
    expect(await side.storage.outboxSize()).toBe(0);
    expect(await side.storage.listActions()).toEqual([]);
  }
  const text = plainText(await a.doc(PROJECT, DOC));
  const seen = words(text);
  expect(seen.length, `a word twice in ${JSON.stringify(text)}`).toBe(new Set(seen).size);
  const kept = new Set([...seen, ...(await keptTexts(a)).flatMap(words)]);
  expect(typed.filter((word) => !kept.has(word)), `lost from ${JSON.stringify(text)}`).toEqual([]);
  const lists = await Promise.all([a, b].map(async (side) => (await side.api.listConflicts(PROJECT, 'open')).map((conflict) => conflict.id).sort()));
  expect(lists[1]).toEqual(lists[0]);
  expect(on.oracleFailures).toEqual([]);
}

describe.each(['lww', 'manual'] as const)('two devices writing the same paragraphs under %s', (strategy) => {
  it.each(Array.from({ length: SEEDS }, (_, seed) => seed + 1))('converge with every word once, seed %i', (seed) => run(strategy, seed));
  it.each(Array.from({ length: SEEDS }, (_, seed) => seed + 1))('converge with every word once while paragraphs are reshaped, seed %i', (seed) => run(strategy, seed, true));
});
