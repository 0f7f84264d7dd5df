// The entries of a project's search index, read from its structure
// document, and the stamp that tells when an entry changed.
import {
  ProjectResearch,
  ProjectStructure,
  ProjectWorld,
  docVisibleText,
  type CslName,
  type SearchDocument,
  type SharedTreeNode,
} from '@ombrail/core';
import type * as Y from 'yjs';

/** The id of a scene's or note's text entry is the node id followed by this. */
export const BODY_SUFFIX = '::body';

/** A scene or note whose text is indexed. */
export interface TextNode {
  nodeId: string;
  docId: string;
  kind: 'scene' | 'note';
  title: string;
}

const join = (parts: readonly (string | null | undefined)[]) => parts.filter((part) => typeof part === 'string' && part !== '').join('\n');

function entry(id: string, kind: SearchDocument['kind'], title: string, text: string, tags?: readonly (string | null | undefined)[]): SearchDocument {
  const document: SearchDocument = { id, kind, title, text };
  const kept = (tags ?? []).filter((tag): tag is string => typeof tag === 'string' && tag !== '');
  if (kept.length > 0) document.tags = kept;
  return document;
}

const TEXT_FIELD_KINDS = new Set(['text', 'longtext', 'list']);

function authorName(name: CslName): string {
  if (typeof name.literal === 'string' && name.literal !== '') return name.literal;
  return join([name.given, name.family].filter(Boolean) as string[]).replace('\n', ' ');
}

/**
 * The metadata entries of scenes and notes outside the trash (depth first,
 * in binder order), then entities, sources and quotations; and the nodes
 * whose text is indexed. `open` is the model the workspace keeps of the
 * document, if any: its tree follows each change, where a model made for
 * this reading builds the whole tree again.
 */
export function readProjectEntries(doc: Y.Doc, open?: ProjectStructure): { entries: SearchDocument[]; texts: TextNode[] } {
  const entries: SearchDocument[] = [];
  const texts: TextNode[] = [];
  const structure = open ?? new ProjectStructure(doc);
  const world = new ProjectWorld(doc);
  const research = new ProjectResearch(doc);
  try {
    const trash = structure.roots().trash;
    const walk = (nodes: readonly SharedTreeNode[]) => {
      for (const node of nodes) {
        if (node.id === trash) continue;
        if ((node.type === 'scene' || node.type === 'note') && typeof node.docId === 'string' && node.docId !== '') {
          entries.push(entry(node.id, node.type, node.title, join([node.synopsis, node.notes]), [...(node.keywords ?? []), node.pov]));
          texts.push({ nodeId: node.id, docId: node.docId, kind: node.type, title: node.title });
        }
        walk(node.children);
      }
    };
    walk(structure.sharedTree());

    const kinds = new Map<string, Map<string, string>>();
    for (const template of world.templates()) kinds.set(template.id, new Map(template.fields.map((field) => [field.id, field.kind])));
    for (const entity of world.entities()) {
      const fieldKinds = kinds.get(entity.templateId);
      const values = Object.entries(entity.fields)
        .filter(([id, value]) => typeof value === 'string' && TEXT_FIELD_KINDS.has(fieldKinds?.get(id) ?? ''))
        .map(([, value]) => value as string);
      entries.push(entry(entity.id, 'entity', entity.name, join([entity.summary, ...values])));
    }

    const sources = research.sources();
    const titles = new Map(sources.map((source) => [source.id, source.title]));
    for (const source of sources) {
      const csl = source.csl;
      const authors = (csl?.author ?? []).map(authorName);
      const text = join([source.notes, source.url, csl?.['container-title'] as string, csl?.publisher as string, ...authors]);
      entries.push(entry(source.id, 'source', source.title, text, source.tags));
    }
    for (const quote of research.quotes()) {
      const title = titles.get(quote.sourceId);
      if (title === undefined) continue;
      entries.push(entry(quote.id, 'quote', title, join([quote.text, quote.note]), [quote.locator]));
    }
  } finally {
    if (structure !== open) structure.dispose();
    world.dispose();
    research.dispose();
  }
  return { entries, texts };
}

/** The text entry of a scene or note: its visible text, tracked deletions left out. */
export function textEntry(node: TextNode, state: Uint8Array | null): SearchDocument {
  return entry(node.nodeId + BODY_SUFFIX, node.kind, node.title, state ? docVisibleText(state) : '');
}

/**
 * FNV-1a over the UTF-16 code units of kind, title, text and tags, in base
 * 36, with the length: only detects changes.
 */
export function stamp(document: SearchDocument): string {
  const text = `${document.kind}\u0000${document.title}\u0000${document.text}\u0000${(document.tags ?? []).join('\u0001')}`;
  let hash = 0x811c9dc5;
  for (let i = 0; i < text.length; i += 1) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 0x01000193) >>> 0;
  }
  return `${hash.toString(36)}.${text.length.toString(36)}`;
}
