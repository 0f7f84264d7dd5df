// Split, merge and the conflict screen in the browser, each beside its
// baseline from the same page: the bare replicated-document operation on
// detached documents, and the same conflict as plain React markup.
import '@ombrail/tokens/tokens.css';
import '@ombrail/ui/ombrail.css';
import type { User } from '@ombrail/api-client';
import {
  CommentsDoc,
  LOCAL_ORIGIN,
  ProjectStructure,
  appendTextDoc,
  bytesToBase64,
  splitTextDoc,
  type StoredConflict,
} from '@ombrail/core';
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage, type StorageAdapter } from '@ombrail/storage';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { RouterContextProvider, createMemoryHistory, createRootRoute, createRouter } from '@tanstack/react-router';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import * as Y from 'yjs';
import { createOrganisation } from '../../src/lib/organisation';
import { ME_KEY } from '../../src/lib/session';
import { WorkspaceProvider, type Workspace } from '../../src/lib/workspace';
import { createWorkspace } from '../../src/lib/workspace/workspace';
import { ConflictScreen } from '../../src/pages/project/conflicts';
import { mergeScenes, splitScene } from '../../src/project/scene-ops';

export interface OpFigures {
  /** The whole operation through the workspace, until its promise settles. */
  op: number;
  /** The bare document operation on detached documents. */
  bare: number;
  /** Bytes the store received for the operation, once flushed. */
  written: number;
  /** Of which for the texts themselves. */
  text: number;
  /** The moved text's own encoded size. */
  moved: number;
  /** The moved threads' own encoded size: their comments documents as they stood before the move. */
  threads: number;
}

declare global {
  interface Window {
    sceneOpsBench: {
      split(words: number, paragraphs: number, at: number): Promise<OpFigures>;
      merge(wordsEach: number, threads: number): Promise<OpFigures>;
      conflict(kind: 'screen' | 'bare', open: number): number;
    };
  }
}

const WORDS = 'la nuit tombait sur le port et les voiles rentraient une à une dans le silence du soir'.split(' ');

function paragraphs(words: number, count: number, seed: number): Y.XmlElement[] {
  const per = Math.round(words / count);
  return Array.from({ length: count }, (_, i) => {
    const p = new Y.XmlElement('paragraph');
    p.insert(0, [new Y.XmlText(Array.from({ length: per }, (_, w) => WORDS[(seed + i * 3 + w) % WORDS.length]).join(' '))]);
    return p;
  });
}

/** A memory store that counts the bytes of every update it receives. */
function countingStore(): { storage: StorageAdapter; bytes: (kind?: string) => number } {
  const memory = new MemoryStorage();
  const byKind = new Map<string, number>();
  const storage = new Proxy(memory, {
    get(target, key, receiver) {
      const value = Reflect.get(target, key, receiver);
      if (key === 'appendUpdate') {
        return (name: string, update: Uint8Array, options: unknown) => {
          const kind = name.slice(0, name.indexOf(':'));
          byKind.set(kind, (byKind.get(kind) ?? 0) + update.byteLength);
          return (value as StorageAdapter['appendUpdate']).call(target, name, update, options as never);
        };
      }
      return typeof value === 'function' ? value.bind(target) : value;
    },
  });
  const bytes = (kind?: string) => (kind === undefined ? [...byKind.values()].reduce((a, b) => a + b, 0) : (byKind.get(kind) ?? 0));
  return { storage, bytes };
}

interface Seeded {
  workspace: Workspace;
  projectId: string;
  structure: ProjectStructure;
  scenes: string[];
  docs: Y.Doc[];
  comments: CommentsDoc[];
  bytes: (kind?: string) => number;
}

async function seed(texts: Y.XmlElement[][]): Promise<Seeded> {
  const { storage, bytes } = countingStore();
  const workspace = createWorkspace('u1', storage, { releaseGraceMs: 60_000, onError: (error) => console.error(error), organisation: createOrganisation });
  const projectId = await workspace.createProject({ title: 'Banc', type: 'blank', language: 'fr' });
  const { structure } = await workspace.openProject(projectId);
  const chapter = structure.addNode({ type: 'chapter', title: 'Un', position: { parentId: structure.roots().manuscript } });
  const scenes = texts.map((_, i) => structure.addNode({ type: 'scene', title: `Scène ${i + 1}`, position: { parentId: chapter } }));
  const docs: Y.Doc[] = [];
  const comments: CommentsDoc[] = [];
  for (const [i, blocks] of texts.entries()) {
    // Held open, as an editor and its comments panel hold them.
    const { doc } = await workspace.openText(projectId, structure.node(scenes[i]!)!.docId!);
    doc.getXmlFragment('content').insert(0, blocks);
    docs.push(doc);
    comments.push((await workspace.organisation!.openComments(projectId, structure.node(scenes[i]!)!.docId!)).comments);
  }
  await workspace.flush();
  return { workspace, projectId, structure, scenes, docs, comments, bytes };
}

function anchorIn(doc: Y.Doc, block: number, offset: number): string {
  const text = (doc.getXmlFragment('content').get(block) as Y.XmlElement).get(0) as Y.XmlText;
  return bytesToBase64(Y.encodeRelativePosition(Y.createRelativePositionFromTypeIndex(text, offset)));
}

function addThreads(comments: CommentsDoc, doc: Y.Doc, count: number): void {
  const blocks = doc.getXmlFragment('content').length;
  for (let i = 0; i < count; i++) {
    const block = Math.floor(((i + 0.5) * blocks) / count);
    comments.add({ kind: 'comment', anchor: { start: anchorIn(doc, block, 2), end: anchorIn(doc, block, 9) }, quote: 'nuit', author: { id: 'u1', name: 'Ada' }, text: `Fil ${i}` });
  }
}

/** A detached copy of a document's state. */
function copyOf(doc: Y.Doc): Y.Doc {
  const copy = new Y.Doc();
  Y.applyUpdate(copy, Y.encodeStateAsUpdate(doc));
  return copy;
}

/** The encoded size of the given (not yet placed) blocks alone, in a fresh document. */
function encodedSize(blocks: Y.XmlElement[]): number {
  const doc = new Y.Doc();
  doc.getXmlFragment('content').insert(0, blocks);
  return Y.encodeStateAsUpdate(doc).byteLength;
}

async function measured(seeded: Seeded, run: () => Promise<unknown>): Promise<{ op: number; written: number; text: number }> {
  const before = seeded.bytes();
  const textBefore = seeded.bytes('doc');
  const start = performance.now();
  await run();
  const op = performance.now() - start;
  await seeded.workspace.flush();
  const written = seeded.bytes() - before;
  const text = seeded.bytes('doc') - textBefore;
  await seeded.workspace.close();
  return { op, written, text };
}

async function split(words: number, count: number, at: number): Promise<OpFigures> {
  const blocks = paragraphs(words, count, 1);
  const moved = encodedSize(paragraphs(words, count, 1).slice(at));
  const seeded = await seed([blocks]);
  const source = copyOf(seeded.docs[0]!);
  const start = performance.now();
  splitTextDoc(source, at, new Y.Doc(), LOCAL_ORIGIN);
  const bare = performance.now() - start;
  const figures = await measured(seeded, () => splitScene(seeded.workspace, seeded.projectId, seeded.scenes[0]!, at, (t) => `${t} (suite)`));
  return { ...figures, bare, moved, threads: 0 };
}

async function merge(wordsEach: number, threads: number): Promise<OpFigures> {
  const texts = [0, 1, 2].map((seed) => paragraphs(wordsEach, Math.round(wordsEach / 20), seed));
  const moved = encodedSize([1, 2].flatMap((seed) => paragraphs(wordsEach, Math.round(wordsEach / 20), seed)));
  const seeded = await seed(texts);
  addThreads(seeded.comments[1]!, seeded.docs[1]!, Math.ceil(threads / 2));
  addThreads(seeded.comments[2]!, seeded.docs[2]!, Math.floor(threads / 2));
  await seeded.workspace.flush();
  const threadBytes = [1, 2].reduce((sum, i) => sum + Y.encodeStateAsUpdate(seeded.comments[i]!.doc).byteLength, 0);
  const [kept, second, third] = seeded.docs.map(copyOf) as [Y.Doc, Y.Doc, Y.Doc];
  const anchors = (i: number) => seeded.comments[i]!.threads().flatMap((t) => [t.anchor.start, t.anchor.end]);
  const start = performance.now();
  appendTextDoc(kept, second, LOCAL_ORIGIN, true, anchors(1));
  appendTextDoc(kept, third, LOCAL_ORIGIN, true, anchors(2));
  const bare = performance.now() - start;
  const figures = await measured(seeded, () => mergeScenes(seeded.workspace, seeded.projectId, seeded.scenes));
  return { ...figures, bare, moved, threads: threadBytes };
}

// ---- The conflict screen ----

const user = { id: 'u1', name: 'Ada', email: 'ada@example.test', email_verified: true } as User;
const queryClient = new QueryClient();
queryClient.setQueryData(ME_KEY, user);
const router = createRouter({ routeTree: createRootRoute(), history: createMemoryHistory({ initialEntries: ['/'] }) });
const structure = ProjectStructure.create(new Y.Doc(), { title: 'Banc', type: 'blank', language: 'fr' });
const sceneId = structure.addNode({ type: 'scene', title: 'Le quai', position: { parentId: structure.roots().manuscript } });
const conflictWorkspace = createWorkspace('u1', new MemoryStorage(), { onError: () => undefined });
const paragraphText = WORDS.concat(WORDS, WORDS).join(' ');

function conflicts(count: number): StoredConflict[] {
  return Array.from({ length: count }, (_, i) => ({
    id: `c${i}`,
    projectId: 'p',
    docName: `doc:${structure.node(sceneId)!.docId}`,
    block: `1:${i}`,
    local: { kind: 'text', node: { type: 'paragraph', content: [{ type: 'text', text: `${paragraphText} ${i}` }] }, text: `${paragraphText} ${i}` },
    remote: { kind: 'text', node: { type: 'paragraph', content: [{ type: 'text', text: `${paragraphText} bis ${i}` }] }, text: `${paragraphText} bis ${i}` },
    remoteDeviceName: 'Téléphone',
    status: 'open',
    resolution: null,
    createdAt: Date.now() - 60_000,
    resolvedAt: null,
  }));
}

/** The baseline: the same conflict as plain markup, two columns, a text area and a line. */
function BareConflict({ list }: { list: readonly StoredConflict[] }) {
  const conflict = list[0]!;
  return (
    <div>
      <div role="status">
        <strong>Ce paragraphe a été modifié sur deux appareils.</strong>
      </div>
      <section>
        <strong>Cet appareil</strong>
        <p>{(conflict.local as { text: string }).text}</p>
        <button type="button">Garder</button>
      </section>
      <section>
        <strong>Téléphone</strong>
        <p>{(conflict.remote as { text: string }).text}</p>
        <button type="button">Garder</button>
      </section>
      <h2>Version fusionnée</h2>
      <textarea defaultValue={(conflict.local as { text: string }).text} />
      <button type="button">Plus tard</button>
      <button type="button">Valider</button>
      <p>Conflit 1 sur {list.length}</p>
    </div>
  );
}

const host = document.getElementById('root')!;
function conflict(kind: 'screen' | 'bare', open: number): number {
  const list = conflicts(open);
  const root = createRoot(host);
  const start = performance.now();
  flushSync(() =>
    root.render(
      kind === 'bare' ? (
        <BareConflict list={list} />
      ) : (
        <QueryClientProvider client={queryClient}>
          <I18nProvider locale="fr">
            <WorkspaceProvider userId="u1" workspace={conflictWorkspace}>
              <RouterContextProvider router={router}>
                <ConflictScreen projectId="p" conflictId="c0" structure={structure} version={0} conflicts={list} />
              </RouterContextProvider>
            </WorkspaceProvider>
          </I18nProvider>
        </QueryClientProvider>
      ),
    ),
  );
  void host.getBoundingClientRect();
  void document.body.offsetHeight;
  const ms = performance.now() - start;
  if (!host.textContent?.includes('1')) throw new Error('rien rendu');
  root.unmount();
  return ms;
}

window.sceneOpsBench = { split, merge, conflict };
