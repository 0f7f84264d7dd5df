// Deterministic fixtures for the benchmarks: a French scene as typed and a
// large binder.
import * as Y from 'yjs';
import { ProjectStructure } from '../src/project/structure';

function random(seed: number) {
  let state = seed;
  return () => {
    state = (state * 1_103_515_245 + 12_345) % 2_147_483_648;
    return state / 2_147_483_648;
  };
}

const WORDS = (
  'le la les un une des de du et à au aux il elle ils elles on nous vous qui que quoi dont où ' +
  'maison rivière lumière silence fenêtre regard matin soir chemin porte histoire souvenir ' +
  "l'homme l'enfant aujourd'hui peut-être c'est-à-dire jusqu'au presqu'île quelqu'un " +
  'marchait regardait disait pensait attendait écrivait entendit ouvrit sourit revint ' +
  'lentement doucement encore jamais toujours déjà 12:30 3,5 1914 1 312'
).split(' ');

/** About `count` words of French prose with dialogue, as an author types it. */
export function frenchScene(count: number): string {
  const next = random(7);
  const pick = () => WORDS[Math.floor(next() * WORDS.length)]!;
  const paragraphs: string[] = [];
  let words = 0;
  while (words < count) {
    const dialogue = next() < 0.3;
    const sentences: string[] = [];
    const n = 1 + Math.floor(next() * 4);
    for (let s = 0; s < n; s++) {
      const length = 6 + Math.floor(next() * 12);
      const parts = Array.from({ length }, pick);
      words += length;
      const end = ['.', '.', ' !', ' ?', '...', ' :', ' ;'][Math.floor(next() * 7)]!;
      let sentence = parts.join(' ') + end;
      if (next() < 0.15) sentence = `"${sentence}"`;
      sentences.push(sentence);
    }
    paragraphs.push((dialogue ? '- ' : '') + sentences.join(' '));
  }
  return paragraphs.join('\n');
}

/** A novel of `parts` × `chapters` × `scenes`, plus its roots and template nodes. */
export function largeBinder(parts: number, chapters: number, scenes: number) {
  const doc = new Y.Doc();
  const structure = ProjectStructure.create(doc, { title: 'Banc', type: 'blank', language: 'fr' });
  const root = structure.roots().manuscript;
  doc.transact(() => {
    for (let p = 0; p < parts; p++) {
      const part = structure.addNode({ type: 'part', title: `Partie ${p + 1}`, position: { parentId: root } });
      for (let c = 0; c < chapters; c++) {
        const chapter = structure.addNode({ type: 'chapter', title: `Chapitre ${c + 1}`, position: { parentId: part } });
        for (let s = 0; s < scenes; s++) {
          structure.addNode({ type: 'scene', title: `Scène ${s + 1}`, position: { parentId: chapter } });
        }
      }
    }
  });
  return { doc, structure };
}
