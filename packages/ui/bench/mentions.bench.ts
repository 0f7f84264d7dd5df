// mentionParts on a 2,000-character message with 50 known names, beside a
// plain scan for "@" over the same text as the baseline.
import { bench, describe } from 'vitest';
import { mentionParts } from '../src/writing/comments/mentions';

const NAMES = Array.from({ length: 50 }, (_, i) => `Personne ${String.fromCharCode(65 + (i % 26))}${i}`);
const MESSAGE = (() => {
  let text = '';
  for (let i = 0; text.length < 2_000; i++) text += i % 4 === 0 ? `@${NAMES[i % NAMES.length]} ` : i % 7 === 0 ? '@inconnu ' : 'mot de la phrase ';
  return text.slice(0, 2_000);
})();

describe('mentions in a 2,000-character message, 50 names (goal ≤ 0.05 ms)', () => {
  bench('baseline: split at "@"', () => {
    MESSAGE.split('@');
  });
  bench('mentionParts', () => {
    mentionParts(MESSAGE, NAMES);
  });
});
