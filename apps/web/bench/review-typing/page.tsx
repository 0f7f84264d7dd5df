// Typing on the review page of a scene holding 300 tracked changes, beside
// typing in the same scene on the editor page, in one project held in a
// memory workspace.
import '@ombrail/tokens/tokens.css';
import '@ombrail/ui/ombrail.css';
import type { User } from '@ombrail/api-client';
import { contentOf, nodeFromJson, type PmNodeJson } from '@ombrail/core';
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { QueryClient } from '@tanstack/react-query';
import { RouterProvider } from '@tanstack/react-router';
import type { Editor } from '@tiptap/core';
import { createRoot } from 'react-dom/client';
import { scene } from '../../../../packages/editor/page/prose';
import { nodePath, reviewPath } from '../../src/lib/addresses';
import { createWorkspace } from '../../src/lib/workspace/workspace';
import { EditorPage } from '../../src/pages/project/editor/Editor';
import { projectRouter } from '../../src/project/project-router.fixture';
import { ReviewPage } from '../../src/pages/project/review/Review';
import { editorOf, key } from '../typing';

const user = { id: 'u1', name: 'Ada', email: 'ada@example.test', email_verified: true, locale: 'fr' } as User;

/** Paragraphs of the scene, `changes` of them opening with a passage another member inserted. */
function paragraphs(words: number, changes: number): PmNodeJson[] {
  const text = scene(words);
  return text.map((t, i) => {
    const inserted: PmNodeJson[] = [];
    for (let c = i; c < changes; c += text.length) {
      const attrs = { id: `r${c}`, authorId: 'u2', authorName: 'Bo', date: 1 };
      inserted.push({ type: 'text', text: `ajout ${c} `, marks: [{ type: 'insertion', attrs }] }, { type: 'text', text: '· ' });
    }
    return { type: 'paragraph', content: [...inserted, { type: 'text', text: t }] };
  });
}

let router: ReturnType<typeof projectRouter>['router'] | null = null;
let path = '';
let review = '';

async function prepare(words: number, changes: number): Promise<void> {
  const workspace = createWorkspace('u1', new MemoryStorage(), { onError: () => undefined });
  const projectId = await workspace.createProject({ title: 'Banc', type: 'novel', language: 'fr' });
  const open = await workspace.openProject(projectId);
  const first = open.structure.scenesInOrder()[0]!;
  const text = await workspace.openText(projectId, first.docId!);
  contentOf(text.doc).insert(0, paragraphs(words, changes).map(nodeFromJson));
  await text.release();
  await open.release();
  await workspace.flush();
  path = nodePath(projectId, first.id);
  review = reviewPath(projectId, first.id);

  const pages = {
    node: ({ projectId: p, nodeId }: Record<string, string>) => <EditorPage projectId={p!} nodeId={nodeId!} />,
    others: { 'n/$nodeId/review': ({ projectId: p, nodeId }: Record<string, string>) => <ReviewPage projectId={p!} nodeId={nodeId!} /> },
  };
  ({ router } = projectRouter(path, workspace, pages, { user, queryClient: new QueryClient() }));
  createRoot(document.getElementById('root')!).render(
    <I18nProvider locale="fr">
      <RouterProvider router={router} />
    </I18nProvider>,
  );
}

/** Opens the scene on one page, then types `keys` keys after `warmUp` untimed ones in the middle of the text. */
async function keys(page: 'editor' | 'review', count: number, warmUp: number): Promise<number[]> {
  await router!.navigate({ href: page === 'editor' ? path : review });
  let editor: Editor | undefined;
  for (;;) {
    editor = editorOf(document.querySelector('.om-app-content .ProseMirror'));
    const listed = page === 'editor' || document.querySelectorAll('.om-revisions article').length > 0;
    if (editor && editor.isEditable && editor.state.doc.childCount > 1 && listed) break;
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  editor.commands.setTextSelection(Math.floor(editor.state.doc.content.size / 2));
  editor.view.focus();
  const times: number[] = [];
  for (let k = 0; k < warmUp + count; k += 1) {
    const spent = await key(editor.view, k);
    if (k >= warmUp) times.push(spent);
  }
  return times;
}

const api = { prepare, keys, revisions: () => document.querySelectorAll('.om-revisions article').length };
declare global {
  interface Window {
    reviewTyping: typeof api;
  }
}
window.reviewTyping = api;
