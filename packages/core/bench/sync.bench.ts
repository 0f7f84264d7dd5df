import { bench, describe } from 'vitest';
import * as Y from 'yjs';
import { contentOf, nodeFromJson, readBlocks } from '../src/sync/blocks';
import { tokenize, wordDiff } from '../src/sync/diff';
import { countWords } from '../src/text/wordcount';
import { frenchScene } from './fixtures';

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
