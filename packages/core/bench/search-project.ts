// The search benchmarks' project (packages/core and apps/web): the same
// texts and queries at every run.
import type { SearchDocument, SearchKind } from '../src/search/index';

// A project of 1,000,000 words in 2,000 texts (fewer when asked), words drawn
// from a 30,000-word vocabulary with a Zipf-like spread (a few words very
// common, most rare).
const TEXTS = 2000;
const WORDS_PER_TEXT = 500;
const VOCABULARY = 30_000;

export interface SearchProject {
  documents: SearchDocument[];
  /** Names and content words, whole, as a prefix being typed, or with a typing error. */
  contentQueries: string[];
  /** Three letters. */
  shortQueries: string[];
  /** Content queries with one of the most frequent words added. */
  commonQueries: string[];
}

/** The project's texts (`texts` of 500 words) and the queries, drawn afresh from the same seed. */
export function searchProject(texts = TEXTS): SearchProject {
  // A small seeded generator (mulberry32): the same project at every run.
  let seed = 42;
  function random(): number {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4_294_967_296;
  }

  // Words alternate consonants and vowels, some of them accented, from 2 to 12
  // letters, much as French words spread over their first letters.
  const CONSONANTS = 'bcdfghjklmnpqrstvz';
  const VOWELS = 'aeiouyéèêàâîôû';
  const seen = new Set<string>();
  const vocabulary: string[] = [];
  while (vocabulary.length < VOCABULARY) {
    const length = 2 + Math.floor(random() * random() * 11);
    let word = '';
    let vowel = random() < 0.3;
    for (let i = 0; i < length; i++) {
      const letters = vowel ? VOWELS : CONSONANTS;
      // Accented vowels are rarer than plain ones.
      word += letters[Math.floor((vowel && random() < 0.85 ? 6 : letters.length) * random())];
      vowel = !vowel;
    }
    if (!seen.has(word)) {
      seen.add(word);
      vocabulary.push(word);
    }
  }
  // Frequent words tend to be short, as in any language.
  const rank = new Map(vocabulary.map((word) => [word, word.length + 4 * random()]));
  vocabulary.sort((a, b) => (rank.get(a) as number) - (rank.get(b) as number));

  function pick(): string {
    return vocabulary[Math.min(VOCABULARY - 1, Math.floor(VOCABULARY * random() ** 3))] as string;
  }

  const KINDS: SearchKind[] = ['scene', 'scene', 'scene', 'note', 'entity', 'source', 'quote'];
  const documents = Array.from({ length: texts }, (_, i) => ({
    id: `doc${i}`,
    kind: KINDS[i % KINDS.length] as SearchKind,
    title: `${pick()} ${pick()}`,
    text: Array.from({ length: WORDS_PER_TEXT }, () => pick()).join(' ') + '.',
    tags: [pick()],
  }));

  /** A word of at least `min` letters, neither among the most frequent nor the rarest. */
  function content(min = 4): string {
    for (;;) {
      const word = vocabulary[1000 + Math.floor(random() * 20_000)] as string;
      if (word.length >= min) return word;
    }
  }

  // What writers look for: names and content words, whole, as a prefix being
  // typed (four letters or more), or with a typing error, with or without accents.
  const contentQueries = Array.from({ length: 200 }, (_, i) => {
    const word = content(i % 4 === 2 ? 6 : 4);
    switch (i % 4) {
      case 0:
        return word;
      case 1:
        return `${word} ${content()}`;
      case 2:
        return word.slice(0, 4 + Math.floor(random() * (word.length - 4)));
      default:
        return word.normalize('NFD').replace(/\p{M}/gu, '').replace(/.$/, 'x');
    }
  });
  // Queries of three letters: with prefixes and one typing error allowed, they
  // reach a large part of the vocabulary.
  const shortQueries = Array.from({ length: 200 }, () => content(3).slice(0, 3));
  // Content queries with one of the most frequent words of the texts added.
  const commonQueries = contentQueries.map((query) => `${query} ${vocabulary[Math.floor(random() * 40)]}`);
  return { documents, contentQueries, shortQueries, commonQueries };
}
