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
 * Each scene's or note's metadata entry and text node, made once per node:
 * the open project's tree keeps the objects of the nodes a change did not
 * touch, so a reading after a move or a rename makes only theirs again.
 */
const nodeEntries = new WeakMap<SharedTreeNode, { entry: SearchDocument; text: TextNode }>();

function nodeEntry(node: SharedTreeNode & { type: 'scene' | 'note'; docId: string }): { entry: SearchDocument; text: TextNode } {
  let made = nodeEntries.get(node);
  if (!made) {
    made = {
      entry: entry(node.id, node.type, node.title, join([node.synopsis, node.notes]), [...(node.keywords ?? []), node.pov]),
      text: { nodeId: node.id, docId: node.docId, kind: node.type, title: node.title },
    };
    nodeEntries.set(node, made);
  }
  return made;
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
          const made = nodeEntry(node as SharedTreeNode & { type: 'scene' | 'note'; docId: string });
          entries.push(made.entry);
          texts.push(made.text);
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

/** Stamps of entries made once and read again at each reading (see `nodeEntries`). */
const stamps = new WeakMap<SearchDocument, string>();

/**
 * FNV-1a over the UTF-16 code units of kind, title, text and tags, in base
 * 36, with the length: only detects changes. An entry is never changed once
 * made, so its stamp is computed once.
 */
export function stamp(document: SearchDocument): string {
  const known = stamps.get(document);
  if (known !== undefined) return known;
  const text = `${document.kind}\u0000${document.title}\u0000${document.text}\u0000${(document.tags ?? []).join('\u0001')}`;
  let hash = 0x811c9dc5;
  for (let i = 0; i < text.length; i += 1) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 0x01000193) >>> 0;
  }
  const value = `${hash.toString(36)}.${text.length.toString(36)}`;
  stamps.set(document, value);
  return value;
}
