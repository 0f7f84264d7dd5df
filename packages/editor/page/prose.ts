// French prose with the punctuation that the typing rules look at.
const SENTENCES = [
  'Il pleuvait depuis le matin sur les toits de la ville, et personne ne semblait pressé de sortir.',
  'Elle dit : « Nous partirons demain, quoi qu\u2019il arrive ! »',
  'Le vieux libraire rangeait ses volumes un à un, sans hâte, comme on range des souvenirs.',
  'Pourquoi revenir ici ? Il ne savait plus très bien ; peut-être pour la lumière.',
  '— Tu viens ? demanda-t-il en ouvrant la porte.',
];

/** About `words` words of French prose, six sentences a paragraph. */
export function scene(words: number): string[] {
  const paragraphs: string[] = [];
  let count = 0;
  let i = 0;
  while (count < words) {
    const parts: string[] = [];
    for (let s = 0; s < 6; s++, i++) parts.push(SENTENCES[i % SENTENCES.length]!);
    const paragraph = parts.join(' ');
    count += paragraph.split(/\s+/).length;
    paragraphs.push(paragraph);
  }
  return paragraphs;
}
