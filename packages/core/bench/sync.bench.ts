import { bench, describe } from 'vitest';
import * as Y from 'yjs';
import { contentOf, nodeFromJson, readBlocks } from '../src/sync/blocks';
import { tokenize, wordDiff } from '../src/sync/diff';
import { createRequire } from 'node:module';
import { Worker } from 'node:worker_threads';
import { merge, mergeOnto, yieldToPage, type Pacer, type UpdateMerger } from '../src/sync/helpers';
import { countWords } from '../src/text/wordcount';
import { frenchScene, largeBinder } from './fixtures';

// Two versions of a 10,000-word scene, one word in a hundred replaced.
const before = frenchScene(10_000);
const tokens = tokenize(before);
let words = 0;
let edited = 0;
const after = tokens
  .map((token) => {
    if (!/\p{L}/u.test(token) || words++ % 100 !== 50) return token;
    edited += 1;
    return `${token}x`;
  })
  .join('');

describe(`wordDiff of ${countWords(before)} words with ${edited} edits`, () => {
  bench('baseline: cutting both texts into tokens', () => {
    tokenize(before);
    tokenize(after);
  });
  bench('wordDiff', () => {
    wordDiff(before, after);
  });
});

// A 20,000-word scene as the editor stores it: one paragraph per line, some
// words in italics.
const scene = frenchScene(20_000);
const doc = new Y.Doc();
contentOf(doc).insert(
  0,
  scene.split('\n').map((line) => {
    const [head, ...rest] = line.split(' ');
    return nodeFromJson({
      type: 'paragraph',
      attrs: { style: 'normal' },
      content: [
        { type: 'text', text: `${head} `, marks: [{ type: 'italic' }] },
        { type: 'text', text: rest.join(' ') || '.' },
      ],
    });
  }),
);

describe(`reading the blocks of a ${countWords(scene)}-word scene`, () => {
  bench("baseline: Yjs's own XML text of the fragment", () => {
    contentOf(doc).toJSON();
  });
  bench('readBlocks', () => {
    readBlocks(doc);
  });
});

// The structure base of a 2,000-node project that has been worked on (about
// 1 MB), advanced by what one push confirms (one update) and by what a pull
// of a day's work brings (2,000 small updates). Beside the total, the longest
// stretch without giving the page back: a task over 50 ms is felt.
const worked = largeBinder(10, 10, 19);
const workedScenes = worked.structure.scenesInOrder().map((node) => node.id);
for (let i = 0; i < 3000; i += 1) worked.structure.updateNode(workedScenes[i % workedScenes.length]!, { title: `Scène ${i}` });
const structureBase = Y.encodeStateAsUpdate(worked.doc);
const confirmed: Uint8Array[] = [];
worked.doc.on('update', (update: Uint8Array) => void confirmed.push(update));
for (let i = 0; i < 2000; i += 1) worked.structure.updateNode(workedScenes[(i * 7) % workedScenes.length]!, { title: `Titre ${i}` });

/** Runs `work` with a pace that yields every time; answers the longest stretch between two yields, in ms. */
async function longestStretch(work: (pace: Pacer) => Promise<unknown> | unknown): Promise<number> {
  let longest = 0;
  let since = performance.now();
  const pace: Pacer = async () => {
    longest = Math.max(longest, performance.now() - since);
    await yieldToPage();
    since = performance.now();
  };
  await work(pace);
  return Math.max(longest, performance.now() - since);
}

/**
 * The page's own longest task while `work` runs, as a page would feel it:
 * the longest wait of a message posted back to itself over and over. Work
 * handed to a worker leaves the page free meanwhile.
 */
async function longestTask(work: (pace: Pacer) => Promise<unknown> | unknown): Promise<number> {
  let longest = 0;
  let running = true;
  const channel = new MessageChannel();
  let sent = performance.now();
  channel.port1.onmessage = () => {
    longest = Math.max(longest, performance.now() - sent);
    if (!running) return;
    sent = performance.now();
    channel.port2.postMessage(null);
  };
  channel.port2.postMessage(null);
  await yieldToPage();
  await work(yieldToPage);
  running = false;
  longest = Math.max(longest, performance.now() - sent);
  channel.port1.close();
  return longest;
}

/** The base's last merge in a thread of its own, as the application does in a worker. */
function threadMerger(): { merger: UpdateMerger; stop: () => Promise<number> } {
  const thread = new Worker(
    `const { parentPort } = require('node:worker_threads');
     const Y = require(${JSON.stringify(createRequire(import.meta.url).resolve('yjs'))});
     parentPort.on('message', ({ id, updates }) => {
       const merged = Y.mergeUpdates(updates);
       parentPort.postMessage({ id, merged }, [merged.buffer]);
     });`,
    { eval: true },
  );
  let next = 0;
  const waiting = new Map<number, (merged: Uint8Array) => void>();
  thread.on('message', ({ id, merged }: { id: number; merged: Uint8Array }) => waiting.get(id)?.(merged));
  return {
    merger: (updates) =>
      new Promise((resolve) => {
        const id = (next += 1);
        waiting.set(id, resolve);
        thread.postMessage({ id, updates });
      }),
    stop: () => thread.terminate(),
  };
}

const runs = 5;
const stretchRows: string[] = [];
const away = threadMerger();
await away.merger([structureBase, confirmed[0]!]);
for (const count of [1, 2000]) {
  const updates = confirmed.slice(0, count);
  const tail = merge(updates)!;
  const figures = { base: [] as number[], before: [] as number[], after: [] as number[], away: [] as number[] };
  for (let run = 0; run < runs; run += 1) {
    figures.base.push(await longestStretch(() => Y.mergeUpdates([structureBase, tail])));
    figures.before.push(await longestStretch(() => merge([structureBase, ...updates])));
    figures.after.push(await longestStretch((pace) => mergeOnto(structureBase, updates, pace)));
    figures.away.push(await longestTask((pace) => mergeOnto(structureBase, updates, pace, away.merger)));
  }
  const spread = (times: number[]) => {
    const sorted = [...times].sort((a, b) => a - b);
    return [sorted[0]!, sorted[Math.floor(sorted.length / 2)]!, sorted.at(-1)!].map((time) => time.toFixed(1)).join(' / ');
  };
  stretchRows.push(
    `  ${count} update(s), longest task, ms, min / median / max of ${runs}: baseline one merge of the base with their merge ${spread(figures.base)}; ` +
      `tree with the base ${spread(figures.before)}; mergeOnto on the page ${spread(figures.after)}; ` +
      `mergeOnto, its last merge in a worker thread ${spread(figures.away)}`,
  );
}
await away.stop();
console.log([`Advancing a ${(structureBase.byteLength / 1e6).toFixed(2)} MB structure base`, ...stretchRows].join('\n'));

describe(`advancing a ${(structureBase.byteLength / 1e6).toFixed(2)} MB structure base by 2,000 updates`, () => {
  const tail = merge(confirmed)!;
  bench('baseline: one merge of the base with their merge', () => void Y.mergeUpdates([structureBase, tail]), { iterations: 5, time: 0 });
  bench('merge of the base and the updates in one tree', () => void merge([structureBase, ...confirmed]), { iterations: 5, time: 0 });
  bench('mergeOnto (their merge, then the base)', async () => void (await mergeOnto(structureBase, confirmed)), { iterations: 5, time: 0 });
});
