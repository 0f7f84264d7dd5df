// The reading edition: the manuscript's visible text as plain JSON, built on
// the device because the server never decodes replicated documents. It holds
// no notes, comments, rejected revisions, deleted passages or history.
import * as Y from 'yjs';
import type { ProjectStructure } from '../project/structure';
import { countWords } from '../text/wordcount';
import { CONTENT_FIELD } from './blocks';
import { canonicalJson } from './json';
import { collabError } from './presence';

export type ReadBlockStyle = 'normal' | 'heading' | 'quote' | 'centered' | 'letter' | 'separator';
export type ReadMark = 'bold' | 'italic' | 'underline' | 'strike' | 'smallcaps';

export interface ReadInline {
  text: string;
  marks?: ReadMark[];
}

export interface ReadBlock {
  index: number;
  style: ReadBlockStyle;
  content: ReadInline[];
}

export interface ReadScene {
  id: string;
  title: string;
  blocks: ReadBlock[];
}

export interface ReadChapter {
  id: string;
  title: string;
  scenes: ReadScene[];
}

export interface ReadEdition {
  format: 1;
  title: string;
  subtitle: string;
  author: string;
  language: string;
  words: number;
  builtAt: number;
  chapters: ReadChapter[];
}

/** About one and a half million words. */
export const READ_EDITION_MAX_BYTES = 10 * 1024 * 1024;

const KEPT_MARKS: ReadonlyMap<string, ReadMark> = new Map([
  ['bold', 'bold'],
  ['italic', 'italic'],
  ['underline', 'underline'],
  ['strike', 'strike'],
  ['smallCaps', 'smallcaps'],
]);
const PARAGRAPH_STYLES: ReadonlyMap<string, ReadBlockStyle> = new Map([
  ['sceneTitle', 'heading'],
  ['quote', 'quote'],
  ['centered', 'centered'],
  ['letter', 'letter'],
]);
const SEPARATORS: ReadonlySet<string> = new Set(['sceneBreak', 'horizontalRule']);
const TEXT_BLOCKS: ReadonlySet<string> = new Set(['paragraph', 'heading', 'codeBlock']);

interface RawBlock {
  style: ReadBlockStyle;
  prefix: string | null;
  inlines: ReadInline[];
}

const sameMarks = (a: readonly string[] | undefined, b: readonly string[] | undefined) => (a ?? []).join(' ') === (b ?? []).join(' ');

/** Appends to the last inline when the marks match, else starts a new one. */
function addInline(list: ReadInline[], text: string, marks: readonly ReadMark[]): void {
  if (text === '') return;
  const last = list.at(-1);
  if (last && sameMarks(last.marks, marks)) {
    last.text += text;
    return;
  }
  list.push(marks.length > 0 ? { text, marks: [...marks] } : { text });
}

function addRuns(list: ReadInline[], text: Y.XmlText): void {
  for (const op of text.toDelta() as { insert: unknown; attributes?: Record<string, unknown> }[]) {
    if (typeof op.insert !== 'string') continue;
    const names = Object.entries(op.attributes ?? {})
      .filter(([, value]) => value !== null && value !== undefined)
      .map(([key]) => key.split('--')[0]!);
    // A tracked deletion is not part of the text a reader sees.
    if (names.includes('deletion')) continue;
    const marks = [...new Set(names.flatMap((name) => KEPT_MARKS.get(name) ?? []))].sort();
    addInline(list, op.insert, marks);
  }
}

function inlinesOf(block: Y.XmlElement | Y.XmlText): ReadInline[] {
  const list: ReadInline[] = [];
  if (block instanceof Y.XmlText) {
    addRuns(list, block);
    return list;
  }
  for (const child of block.toArray()) {
    if (child instanceof Y.XmlText) addRuns(list, child);
    else if (child instanceof Y.XmlElement && child.nodeName === 'hardBreak') addInline(list, '\n', []);
    else if (child instanceof Y.XmlElement && child.nodeName === 'entityMention') {
      const label = child.getAttribute('label') as unknown;
      addInline(list, typeof label === 'string' ? label : '', []);
    }
  }
  return list;
}

function textStyle(element: Y.XmlElement, quote: boolean): ReadBlockStyle {
  if (quote) return 'quote';
  if (element.nodeName === 'heading') return 'heading';
  if (element.nodeName === 'codeBlock') return 'normal';
  const style = element.getAttribute('style') as unknown;
  return (typeof style === 'string' && PARAGRAPH_STYLES.get(style)) || 'normal';
}

function readElement(element: Y.XmlElement, quote: boolean, prefix: string | null, out: RawBlock[]): void {
  const name = element.nodeName;
  if (SEPARATORS.has(name)) {
    out.push({ style: 'separator', prefix: null, inlines: [] });
  } else if (TEXT_BLOCKS.has(name)) {
    out.push({ style: textStyle(element, quote), prefix, inlines: inlinesOf(element) });
  } else if (name === 'blockquote') {
    for (const child of element.toArray()) if (child instanceof Y.XmlElement) readElement(child, true, null, out);
  } else if (name === 'bulletList' || name === 'orderedList') {
    const items = element.toArray().filter((child): child is Y.XmlElement => child instanceof Y.XmlElement);
    items.forEach((item, i) => {
      const mark = name === 'bulletList' ? '• ' : `${i + 1}. `;
      item
        .toArray()
        .filter((child): child is Y.XmlElement => child instanceof Y.XmlElement)
        .forEach((child, position) => readElement(child, quote, position === 0 ? mark : null, out));
    });
  }
}

function sceneBlocks(doc: Y.Doc): { blocks: ReadBlock[]; words: number } {
  const raw: RawBlock[] = [];
  for (const child of doc.getXmlFragment(CONTENT_FIELD).toArray()) {
    if (child instanceof Y.XmlText) raw.push({ style: 'normal', prefix: null, inlines: inlinesOf(child) });
    else if (child instanceof Y.XmlElement) readElement(child, false, null, raw);
  }
  const blocks: ReadBlock[] = [];
  let words = 0;
  for (const block of raw) {
    const text = block.inlines.map((inline) => inline.text).join('');
    if (block.style !== 'separator') {
      if (text.trim() === '') continue;
      words += countWords(text);
    }
    const content: ReadInline[] = [];
    if (block.prefix) addInline(content, block.prefix, []);
    for (const inline of block.inlines) addInline(content, inline.text, inline.marks ?? []);
    blocks.push({ index: blocks.length, style: block.style, content });
  }
  return { blocks, words };
}

export interface EditionMeta {
  author: string;
  now?: number;
}

/** Builds the edition one scene at a time; fails "edition_too_large" past 10 MiB of JSON. */
export async function buildReadEdition(
  structure: ProjectStructure,
  loadText: (nodeId: string) => Y.Doc | Promise<Y.Doc>,
  meta: EditionMeta,
): Promise<ReadEdition> {
  const project = structure.meta();
  const chapters: ReadChapter[] = [];
  let words = 0;
  for (const scene of structure.scenesInOrder()) {
    const read = sceneBlocks(await loadText(scene.id));
    words += read.words;
    const ancestors = structure.ancestors(scene.id);
    const attachment = [...ancestors].reverse().find((node) => node.type === 'chapter') ?? ancestors.at(-1);
    const attachmentId = attachment?.id ?? '';
    const last = chapters.at(-1);
    const chapter =
      last && last.id === attachmentId
        ? last
        : { id: attachmentId, title: attachment && attachment.type !== 'manuscript' ? attachment.title : '', scenes: [] };
    if (chapter !== last) chapters.push(chapter);
    chapter.scenes.push({ id: scene.id, title: scene.title, blocks: read.blocks });
  }
  const edition: ReadEdition = {
    format: 1,
    title: project.title,
    subtitle: project.subtitle,
    author: meta.author,
    language: project.language,
    words,
    builtAt: meta.now ?? Date.now(),
    chapters,
  };
  if (new TextEncoder().encode(JSON.stringify(edition)).byteLength > READ_EDITION_MAX_BYTES) throw collabError('edition_too_large');
  return edition;
}

/** The text the fingerprint hashes: canonical JSON without the build time. */
export function editionCanonicalJson(edition: ReadEdition): string {
  return canonicalJson({ ...edition, builtAt: undefined });
}

/** Lower-case hexadecimal SHA-256 of the edition without its build time. */
export async function editionFingerprint(edition: ReadEdition): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(editionCanonicalJson(edition)));
  return [...new Uint8Array(digest)].map((byte) => byte.toString(16).padStart(2, '0')).join('');
}
