import type { CommentItem, DiffSegment, Person } from '../../src';

const LEXICON = (
  'la nuit tombait sur le port et les grues se taisaient une à une pendant que Marthe relisait ' +
  'la lettre sans comprendre pourquoi son frère avait quitté la ville avant l’aube avec le cahier bleu'
).split(' ');

/** `count` words of French-looking prose, the same on every run. */
export function prose(count: number, offset = 0): string {
  const words: string[] = [];
  for (let i = 0; i < count; i++) words.push(LEXICON[(i * 7 + offset) % LEXICON.length]!);
  return words.join(' ');
}

export const PEOPLE: Person[] = ['Anne Carson', 'Lou Martin', 'Marthe', 'Jean-Baptiste Roux', 'Inès'].map((name, i) => ({
  name,
  color: (['presence-1', 'presence-2', 'presence-3'] as const)[i % 3],
}));

/** Threads with replies; every third is a to-do, every fifth resolved. */
export function threads(count: number, replies: number): CommentItem[] {
  return Array.from({ length: count }, (_, i) => ({
    id: `c${i}`,
    who: PEOPLE[i % PEOPLE.length]!.name,
    when: `il y a ${i % 24 + 1} h`,
    text: `${prose(18, i)} @${PEOPLE[(i + 1) % PEOPLE.length]!.name} ?`,
    quote: prose(8, i + 3),
    todo: i % 3 === 0,
    done: i % 6 === 0,
    resolved: i % 5 === 0,
    replies: Array.from({ length: replies }, (_, r) => ({
      who: PEOPLE[(i + r + 1) % PEOPLE.length]!.name,
      when: `il y a ${r + 1} min`,
      text: prose(12, i + r),
    })),
  }));
}

/** A chapter of `words` words in paragraphs of 100, a word replaced every 15. */
export function chapterDiff(words: number): DiffSegment[][] {
  const blocks: DiffSegment[][] = [];
  for (let start = 0; start < words; start += 100) {
    const segments: DiffSegment[] = [];
    for (let at = 0; at < 100; at += 15) {
      segments.push([`${prose(Math.min(14, 100 - at), start + at)} `]);
      if (at + 15 < 100) segments.push([prose(1, at), 'del'], [prose(1, at + 1), 'add'], [' ']);
    }
    blocks.push(segments);
  }
  return blocks;
}
