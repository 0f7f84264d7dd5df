import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { LOCAL_ORIGIN } from '../ids/origins';
import { contentOf, nodeFromJson, readBlocks } from './blocks';
import type { PmNodeJson } from './types';
import { docPlainText, docVisibleText, restoreSnapshot, visibleText } from './versions';

const para = (text: string): PmNodeJson => ({ type: 'paragraph', content: [{ type: 'text', text }] });

function docOf(...nodes: PmNodeJson[]): Y.Doc {
  const doc = new Y.Doc();
  contentOf(doc).insert(0, nodes.map(nodeFromJson));
  return doc;
}

function restore(doc: Y.Doc, version: Uint8Array): Uint8Array[] {
  const updates: Uint8Array[] = [];
  const listen = (u: Uint8Array, origin: unknown) => {
    expect(origin).toBe(LOCAL_ORIGIN);
    updates.push(u);
  };
  doc.on('update', listen);
  restoreSnapshot(doc, version, LOCAL_ORIGIN);
  doc.off('update', listen);
  return updates;
}

describe('text of states', () => {
  it('keeps tracked deletions in the plain text only', () => {
    const doc = docOf({ type: 'paragraph', content: [{ type: 'text', text: 'a ' }, { type: 'text', text: 'b', marks: [{ type: 'deletion' }] }] }, para('c'));
    const state = Y.encodeStateAsUpdate(doc);
    expect(docPlainText(state)).toBe('a b\n\nc');
    expect(docVisibleText(state)).toBe('a \n\nc');
    expect(visibleText(doc)).toBe('a \n\nc');
  });
});

describe('restoreSnapshot', () => {
  it('writes nothing into a document unchanged since the version', () => {
    const doc = docOf(para('a'), para('b'));
    expect(restore(doc, Y.encodeStateAsUpdate(doc))).toEqual([]);
  });

  it('rewrites only the edited paragraph, keeping its block id', () => {
    const doc = docOf(para('a'), para('b'), { type: 'sceneBreak' });
    const version = Y.encodeStateAsUpdate(doc);
    const ids = [...readBlocks(doc).keys()];
    doc.transact(() => {
      const second = contentOf(doc).get(1) as Y.XmlElement;
      (second.get(0) as Y.XmlText).insert(1, ' changed');
      contentOf(doc).insert(3, [nodeFromJson(para('later'))]);
    });
    expect(restore(doc, version)).toHaveLength(1);
    expect([...readBlocks(doc)]).toEqual([
      [ids[0], para('a')],
      [ids[1], para('b')],
      [ids[2], { type: 'sceneBreak' }],
    ]);
  });

  it('keeps the later paragraph of a swapped pair and reinserts the other as new', () => {
    const doc = docOf(para('a'), para('b'));
    const [a, b] = [...readBlocks(doc).keys()] as [string, string];
    const version = Y.encodeStateAsUpdate(doc);
    doc.transact(() => {
      contentOf(doc).delete(0, 1);
      contentOf(doc).insert(1, [nodeFromJson(para('a'))]);
    });
    const movedA = [...readBlocks(doc).keys()][1]!;
    restore(doc, version);
    const after = [...readBlocks(doc)];
    expect(after.map(([, node]) => node)).toEqual([para('a'), para('b')]);
    expect(after[1]![0]).toBe(b);
    expect([a, movedA]).not.toContain(after[0]![0]);
  });

  it('brings back deleted blocks and removes added ones in a document opened elsewhere', () => {
    const doc = docOf(para('a'), para('b'), para('c'));
    const version = Y.encodeStateAsUpdate(doc);
    doc.transact(() => {
      contentOf(doc).delete(1, 1);
      contentOf(doc).insert(0, [nodeFromJson({ type: 'heading', attrs: { level: 1 }, content: [{ type: 'text', text: 'T' }] })]);
    });
    const other = new Y.Doc();
    Y.applyUpdate(other, Y.encodeStateAsUpdate(doc));
    restore(other, version);
    expect([...readBlocks(other).values()]).toEqual([para('a'), para('b'), para('c')]);
  });
});
