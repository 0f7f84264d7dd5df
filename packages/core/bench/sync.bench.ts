import { bench, describe } from 'vitest';
import * as Y from 'yjs';
import { contentOf, nodeFromJson, readBlocks } from '../src/sync/blocks';
import { tokenize, wordDiff } from '../src/sync/diff';
import { merge, mergeOnto, yieldToPage, type Pacer } from '../src/sync/helpers';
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

const runs = 5;
const stretchRows: string[] = [];
for (const count of [1, 2000]) {
  const updates = confirmed.slice(0, count);
  const tail = merge(updates)!;
  const figures = { base: [] as number[], before: [] as number[], after: [] as number[] };
  for (let run = 0; run < runs; run += 1) {
    figures.base.push(await longestStretch(() => Y.mergeUpdates([structureBase, tail])));
    figures.before.push(await longestStretch(() => merge([structureBase, ...updates])));
    figures.after.push(await longestStretch((pace) => mergeOnto(structureBase, updates, pace)));
  }
  const median = (times: number[]) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)]!.toFixed(1);
  stretchRows.push(
    `  ${count} update(s): longest task, baseline one merge of the base with their merge ${median(figures.base)} ms; ` +
      `tree with the base ${median(figures.before)} ms; mergeOnto ${median(figures.after)} ms (median of ${runs})`,
  );
}
console.log([`Advancing a ${(structureBase.byteLength / 1e6).toFixed(2)} MB structure base`, ...stretchRows].join('\n'));

describe(`advancing a ${(structureBase.byteLength / 1e6).toFixed(2)} MB structure base by 2,000 updates`, () => {
  const tail = merge(confirmed)!;
  bench('baseline: one merge of the base with their merge', () => void Y.mergeUpdates([structureBase, tail]), { iterations: 5, time: 0 });
  bench('merge of the base and the updates in one tree', () => void merge([structureBase, ...confirmed]), { iterations: 5, time: 0 });
  bench('mergeOnto (their merge, then the base)', async () => void (await mergeOnto(structureBase, confirmed)), { iterations: 5, time: 0 });
});
