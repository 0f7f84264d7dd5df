// Measures of the versions and comments screens' pieces in the browser,
// each beside a bare React rendering of the same content from the same run:
// from choosing a version kept on the device to its comparison painted, and
// the comments pane's first render.
import '@ombrail/tokens/tokens.css';
import '@ombrail/ui/ombrail.css';
import { CommentsDoc, contentOf, nodeFromJson, textDocName, type CommentAuthor, docVisibleText } from '@ombrail/core';
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { useRef, type ReactNode } from 'react';
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';
import * as Y from 'yjs';
import type { SyncController, VersionEntry, VersionPreview } from '../../src/lib/sync/controller';
import { WorkspaceProvider } from '../../src/lib/workspace';
import { createWorkspace, type Workspace } from '../../src/lib/workspace/workspace';
import { CommentsPane } from '../../src/pages/project/comments/CommentsPane';
import { CURRENT, useVersionCompare, type VersionCompare } from '../../src/pages/project/versions/useVersionCompare';
import { VersionComparison } from '../../src/pages/project/versions/VersionComparison';

export type Kind = 'bare' | 'screen';

declare global {
  interface Window {
    reviewBench: {
      prepare(words: number, changedEvery: number): Promise<void>;
      diff(kind: Kind): Promise<number>;
      comments(kind: Kind, threads: number): number;
    };
  }
}

const LEXICON = (
  'la nuit tombait sur le port et les grues se taisaient une à une pendant que Marthe relisait ' +
  'la lettre sans comprendre pourquoi son frère avait quitté la ville avant l’aube avec le cahier bleu'
).split(' ');

/** Paragraphs of 100 words; every `changedEvery`-th word differs when `changed`. */
function paragraphs(words: number, changedEvery: number, changed: boolean): string[] {
  const out: string[] = [];
  for (let start = 0; start < words; start += 100) {
    const line: string[] = [];
    for (let i = start; i < Math.min(words, start + 100); i++) {
      const word = LEXICON[(i * 7) % LEXICON.length]!;
      line.push(changed && i % changedEvery === 0 ? `${word}s` : word);
    }
    out.push(line.join(' '));
  }
  return out;
}

function writeParagraphs(doc: Y.Doc, texts: readonly string[]): void {
  doc.transact(() => contentOf(doc).insert(0, texts.map((text) => nodeFromJson({ type: 'paragraph', content: [{ type: 'text', text }] }))));
}

/** Versions kept on the device: their previews read the stored snapshot, as a pending version's does. */
function deviceVersions(snapshot: Uint8Array, entry: VersionEntry): SyncController {
  const state = { status: 'synced', pending: 1, lastSyncAt: null, conflicts: 0, error: null } as const;
  const controller: Partial<SyncController> = {
    state: () => state,
    subscribe: () => () => undefined,
    listVersions: async () => [entry],
    previewVersion: async (): Promise<VersionPreview> => ({ info: entry, text: docVisibleText(snapshot) }),
  };
  return controller as SyncController;
}

let workspace: Workspace;
const queries = new QueryClient();
let projectId = '';
let docId = '';
let currentText: string[] = [];
let selectVersion: ((id: string) => void) | null = null;

function mount(width: number): { root: Root; host: HTMLElement; done: () => void } {
  const host = document.createElement('div');
  host.className = 'om-root';
  host.style.width = `${width}px`;
  document.getElementById('root')!.append(host);
  const root = createRoot(host);
  return { root, host, done: () => (root.unmount(), host.remove()) };
}

function Providers({ children }: { children: ReactNode }) {
  return (
    <I18nProvider locale="fr">
      <QueryClientProvider client={queries}>
        <WorkspaceProvider userId="u1" workspace={workspace}>
          {children}
        </WorkspaceProvider>
      </QueryClientProvider>
    </I18nProvider>
  );
}

function Comparison() {
  const compare: VersionCompare = useVersionCompare({ projectId, docId, words: 0, me: 'Ana', initialVersionId: CURRENT });
  const select = useRef(compare.select);
  select.current = compare.select;
  selectVersion = (id) => select.current(id);
  if (compare.current === undefined) return null;
  return <VersionComparison compare={compare} mode="inline" onModeChange={() => undefined} />;
}

/** Resolves once `ready` holds after a DOM change, then after the next frame: the change is painted. */
function painted(host: HTMLElement, ready: () => boolean): Promise<void> {
  return new Promise((resolve, reject) => {
    const stuck = setTimeout(() => reject(new Error('nothing painted')), 30_000);
    const done = () => {
      clearTimeout(stuck);
      observer.disconnect();
      requestAnimationFrame(() => {
        void document.body.offsetHeight;
        setTimeout(resolve, 0);
      });
    };
    const observer = new MutationObserver(() => {
      if (ready()) done();
    });
    observer.observe(host, { childList: true, subtree: true, characterData: true });
    if (ready()) done();
  });
}

const ME: CommentAuthor = { id: 'u1', name: 'Ana' };
const PEOPLE: CommentAuthor[] = ['Anne Carson', 'Lou Martin', 'Marthe', 'Inès'].map((name, i) => ({ id: `p${i}`, name }));

function commentsOf(count: number): CommentsDoc {
  const comments = new CommentsDoc(new Y.Doc());
  for (let i = 0; i < count; i++) {
    const author = PEOPLE[i % PEOPLE.length]!;
    const id = comments.add({
      kind: i % 3 === 0 ? 'todo' : 'comment',
      anchor: { start: 'a', end: 'b' },
      quote: paragraphs(8, 1, false)[0]!,
      author,
      text: `${paragraphs(18, 1, false)[0]} @${PEOPLE[(i + 1) % PEOPLE.length]!.name} ?`,
    });
    for (let r = 0; r < 2; r++) comments.reply(id, PEOPLE[(i + r + 1) % PEOPLE.length]!, paragraphs(12, 1, false)[0]!);
    if (i % 5 === 0) comments.setResolved(id, true);
  }
  return comments;
}

function BareThreads({ comments }: { comments: CommentsDoc }) {
  return (
    <section>
      {comments
        .threads()
        .filter((thread) => !thread.resolved)
        .map((thread) => (
          <article key={thread.id}>
            <blockquote>{thread.quote}</blockquote>
            {thread.messages.map((message) => (
              <p key={message.id}>
                <strong>{message.author.name}</strong> {message.text}
              </p>
            ))}
          </article>
        ))}
    </section>
  );
}

window.reviewBench = {
  async prepare(words, changedEvery) {
    workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0, onError: () => undefined });
    projectId = await workspace.createProject({ title: 'Banc', type: 'novel', language: 'fr' });
    const open = await workspace.openProject(projectId);
    docId = open.structure.scenesInOrder()[0]!.docId!;
    currentText = paragraphs(words, changedEvery, true);
    const text = await workspace.openText(projectId, docId);
    writeParagraphs(text.doc, currentText);
    const version = new Y.Doc();
    writeParagraphs(version, paragraphs(words, changedEvery, false));
    const snapshot = Y.encodeStateAsUpdate(version);
    const entry: VersionEntry = {
      id: 'v1',
      projectId,
      docName: textDocName(docId),
      kind: 'named',
      label: 'Avant',
      words,
      size: snapshot.byteLength,
      takenAt: Date.now(),
      deviceName: 'Banc',
      authorName: null,
      pending: true,
    };
    Object.assign(workspace, { sync: deviceVersions(snapshot, entry) });
  },

  async diff(kind) {
    const { root, host, done } = mount(900);
    let ms: number;
    if (kind === 'bare') {
      const start = performance.now();
      root.render(
        <div>
          {currentText.map((text, i) => (
            <p key={i}>{text}</p>
          ))}
        </div>,
      );
      await painted(host, () => host.querySelectorAll('p').length === currentText.length);
      ms = performance.now() - start;
    } else {
      root.render(
        <Providers>
          <Comparison />
        </Providers>,
      );
      await painted(host, () => host.querySelector('.om-muted') !== null);
      const start = performance.now();
      selectVersion!('v1');
      await painted(host, () => host.querySelectorAll('.om-diff-body p').length === currentText.length);
      ms = performance.now() - start;
    }
    done();
    return ms;
  },

  comments(kind, count) {
    const comments = commentsOf(count);
    const { root, done } = mount(360);
    const start = performance.now();
    flushSync(() =>
      root.render(
        kind === 'bare' ? (
          <BareThreads comments={comments} />
        ) : (
          <I18nProvider locale="fr">
            <CommentsPane comments={comments} version={0} author={ME} onCreate={() => null} />
          </I18nProvider>
        ),
      ),
    );
    void document.body.offsetHeight;
    const ms = performance.now() - start;
    done();
    return ms;
  },
};
