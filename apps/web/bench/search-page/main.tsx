// The search page in the browser over the project of 1,000,000 words the
// search benchmarks share (2,000 texts: scenes and notes in the binder,
// sheets, sources and quotations), held in a memory workspace and indexed by
// the real search manager: a query's last key typed until its results are
// drawn, beside a bare MiniSearch index with the same options answering the
// same query.
import '@ombrail/tokens/tokens.css';
import '@ombrail/ui/ombrail.css';
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { QueryClient } from '@tanstack/react-query';
import { RouterProvider, useSearch } from '@tanstack/react-router';
import MiniSearch from 'minisearch';
import { createRoot } from 'react-dom/client';
import * as Y from 'yjs';
import { searchProject } from '../../../../packages/core/bench/search-project';
import { SEARCH_OPTIONS } from '../../../../packages/core/src/search/index';
import { createOrganisation } from '../../src/lib/organisation';
import { type Workspace } from '../../src/lib/workspace';
import { createWorkspace } from '../../src/lib/workspace/workspace';
import { SearchPage } from '../../src/pages/search/Search';
import { projectRouter } from '../../src/project/project-router.fixture';
import { until } from '../page-wait';
import { painted } from '../typing';

export interface Queries {
  content: string[];
  short: string[];
  common: string[];
}

declare global {
  interface Window {
    searchBench: {
      prepare(): Promise<{ words: number; texts: number; setUp: number; indexed: number; queries: Queries }>;
      hold(text: string): Promise<void>;
      arm(query: string): void;
      drawn(): Promise<{ ms: number; hits: number }>;
      bareSearch(query: string): number;
      armEcho(): void;
    };
  }
}

const host = document.getElementById('root')!;
let workspace: Workspace;
let projectId = '';
let bare: MiniSearch | null = null;

const field = () => host.querySelector<HTMLInputElement>('.om-app-content input[type="search"]');
const status = () => host.querySelector('.om-app-content [role="status"]')?.textContent ?? '';
/** The status line names the query its results are for ("… pour « nuit »", with the language's own spaces). */
const settledOn = (query: string) => () => /«\s(.*)\s»$/u.exec(status())?.[1] === query;
const hitCount = () => host.querySelectorAll('.om-app-content ol > li').length;

/** A text's words as paragraphs of a hundred. */
function paragraphs(text: string): Y.XmlElement[] {
  const words = text.split(' ');
  const blocks: Y.XmlElement[] = [];
  for (let at = 0; at < words.length; at += 100) {
    const element = new Y.XmlElement('paragraph');
    element.insert(0, [new Y.XmlText(words.slice(at, at + 100).join(' '))]);
    blocks.push(element);
  }
  return blocks;
}

/** The search page as the router shows it, the query read from the address. */
function Search({ projectId: id }: { projectId: string }) {
  const { q } = useSearch({ strict: false }) as { q?: string };
  return <SearchPage projectId={id} q={q} />;
}

async function prepare() {
  const start = performance.now();
  const { documents, contentQueries, shortQueries, commonQueries } = searchProject();
  workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 600_000, onError: (error) => console.error(error), organisation: createOrganisation });
  projectId = await workspace.createProject({ title: 'Le Phare', type: 'blank', language: 'fr' });
  const open = await workspace.openProject(projectId);
  const { structure } = open;
  const service = workspace.organisation!;
  service.ensureTemplates(structure.doc, 'fr', projectId);
  const { world, research } = service.models(structure.doc);
  const templateId = world.templates()[0]!.id;
  const roots = structure.roots();
  let chapter = '';
  let scenes = 0;
  let source = '';
  let words = 0;
  for (const document of documents) {
    words += document.text.split(' ').length;
    switch (document.kind) {
      case 'scene':
      case 'note': {
        if (document.kind === 'scene' && scenes++ % 20 === 0) {
          chapter = structure.addNode({ type: 'chapter', title: `Chapitre ${Math.ceil(scenes / 20)}`, position: { parentId: roots.manuscript } });
        }
        const parentId = document.kind === 'scene' ? chapter : roots.research!;
        const id = structure.addNode({ type: document.kind, title: document.title, position: { parentId } });
        structure.updateNode(id, { keywords: [...(document.tags ?? [])] });
        const text = await workspace.openText(projectId, structure.node(id)!.docId!);
        text.doc.getXmlFragment('content').insert(0, paragraphs(document.text));
        await text.release();
        break;
      }
      case 'entity':
        world.addEntity({ templateId, name: document.title, summary: document.text });
        break;
      case 'source':
        source = research.addSource({ kind: 'note', title: document.title, notes: document.text });
        break;
      case 'quote':
        research.addQuote({ sourceId: source, text: document.text });
        break;
    }
  }
  await open.release();
  await workspace.flush();
  const setUp = performance.now() - start;

  bare = new MiniSearch(SEARCH_OPTIONS);
  bare.addAll(documents);

  const indexing = performance.now();
  const { router } = projectRouter(`/p/${projectId}/search`, workspace, { others: { search: (params) => <Search projectId={params['projectId']!} /> } }, { queryClient: new QueryClient() });
  createRoot(host).render(
    <I18nProvider locale="fr">
      <RouterProvider router={router} />
    </I18nProvider>,
  );
  await until(() => field() !== null && status() !== '' && !status().includes('Indexation'), 'the index');
  const indexed = performance.now() - indexing;
  // The index is stored once built: that write is over before anything is timed.
  await service.settled();
  return { words, texts: documents.length, setUp, indexed, queries: { content: contentQueries, short: shortQueries, common: commonQueries } };
}

const setValue = (input: HTMLInputElement, text: string) => {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, text);
  input.dispatchEvent(new Event('input', { bubbles: true }));
};

/** The field holds `text` and has the focus, its results drawn. */
async function hold(text: string): Promise<void> {
  const input = field()!;
  input.focus();
  setValue(input, text);
  await until(settledOn(text.trim()), `the results for ${text}`);
  await painted();
}

let armed: Promise<{ ms: number; hits: number }> | null = null;

/**
 * Waits for the next key (its keydown, or its text input when the key is
 * typed as text alone) and, from the moment the browser took it, until
 * `shown` holds and the next frame is drawn.
 */
function timeNextKey(shown: Promise<void>, hits: () => number): Promise<{ ms: number; hits: number }> {
  let start = Number.NaN;
  const taken = (event: Event) => {
    if (Number.isNaN(start)) start = event.timeStamp;
  };
  addEventListener('keydown', taken, true);
  addEventListener('beforeinput', taken, true);
  return shown
    .then(painted)
    .then(() => ({ ms: performance.now() - start, hits: hits() }))
    .finally(() => {
      removeEventListener('keydown', taken, true);
      removeEventListener('beforeinput', taken, true);
    });
}

/** The next key, until the frame after the results for `query` are shown. */
function arm(query: string): void {
  armed = timeNextKey(until(settledOn(query.trim()), `the results for ${query}`), hitCount);
}

/** A bare input beside the page: the next key typed into it, until the frame that shows it (the browser's own floor). */
const bareInput = document.createElement('input');
bareInput.setAttribute('aria-label', 'bare');
document.body.append(bareInput);
function armEcho(): void {
  bareInput.value = '';
  bareInput.focus();
  armed = timeNextKey(new Promise((resolve) => bareInput.addEventListener('input', () => resolve(), { once: true })), () => 0);
}

function drawn(): Promise<{ ms: number; hits: number }> {
  if (!armed) throw new Error('nothing armed');
  return armed;
}

/** The bare index's answer to the same query, nothing drawn. */
function bareSearch(query: string): number {
  const begin = performance.now();
  bare!.search(query);
  return performance.now() - begin;
}

window.searchBench = { prepare, hold, arm, drawn, bareSearch, armEcho };
