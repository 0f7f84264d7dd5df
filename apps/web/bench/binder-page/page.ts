// The binder benchmark's bare page: a project's structure read from the
// browser store the web application keeps (its database named in the
// address), decoded, and drawn as a plain tree of every row.
import '@ombrail/tokens/tokens.css';
import '@ombrail/ui/ombrail.css';
import { ProjectStructure, type SharedTreeNode } from '@ombrail/core';
import * as Y from 'yjs';
import { plainTree, type PlainNode } from './plain-tree';

const asked = new URLSearchParams(location.search);

const settled = <T>(request: IDBRequest<T>) =>
  new Promise<T>((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });

/** The stored snapshot and updates of a document, in store order. */
async function storedParts(database: string, docName: string): Promise<Uint8Array[]> {
  const db = await settled(indexedDB.open(database));
  try {
    const read = db.transaction(['docs', 'updates'], 'readonly');
    const [doc, rows] = await Promise.all([
      settled<{ snapshot: Uint8Array } | undefined>(read.objectStore('docs').get(docName)),
      settled<{ update: Uint8Array }[]>(read.objectStore('updates').index('docName').getAll(docName)),
    ]);
    return [...(doc ? [doc.snapshot] : []), ...rows.map((row) => row.update)];
  } finally {
    db.close();
  }
}

const plain = (node: SharedTreeNode): PlainNode => ({
  id: node.id,
  title: node.title.trim() || 'Sans titre',
  ...(node.type === 'scene' || node.type === 'note' ? { words: node.words } : { children: node.children.map(plain) }),
});

async function draw(): Promise<void> {
  const doc = new Y.Doc();
  const parts = await storedParts(asked.get('db')!, `project:${asked.get('project')!}`);
  doc.transact(() => parts.forEach((part) => Y.applyUpdate(doc, part)));
  const { column, said } = plainTree(new ProjectStructure(doc).sharedTree().map(plain), '100vh');
  document.body.append(column, said);
}

void draw();
