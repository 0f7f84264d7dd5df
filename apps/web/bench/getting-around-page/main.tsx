// The project search and the command palette in the browser, on a project
// held in a memory workspace: a search keystroke until its results are
// painted, beside the index's own answer to the same query (no painting)
// and a bare input's echo; the palette's first opening until its field has
// the focus, and a keystroke until its items are painted, beside a bare
// input mounted with the focus and the design system's palette filtering
// the same items itself.
import '@ombrail/tokens/tokens.css';
import '@ombrail/ui/ombrail.css';
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { CommandPalette as PaletteBox, type CommandItem } from '@ombrail/ui';
import { QueryClient } from '@tanstack/react-query';
import { RouterProvider } from '@tanstack/react-router';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import * as Y from 'yjs';
import { CommandPalette } from '../../src/project/palette/CommandPalette';
import { createOrganisation } from '../../src/lib/organisation';
import { type Workspace } from '../../src/lib/workspace';
import { createWorkspace } from '../../src/lib/workspace/workspace';
import { projectRouter } from '../../src/project/project-router.fixture';
import { SearchPage } from '../../src/pages/search/Search';
import { painted } from '../typing';

declare global {
  interface Window {
    aroundBench: {
      prepare(words: number, scenes: number, projects: number): Promise<{ words: number; setUp: number; indexed: number }>;
      keystroke(before: string, after: string): Promise<number>;
      bareSearch(query: string): number;
      bareEcho(): Promise<number>;
      paletteOpen(): Promise<number>;
      paletteClose(): Promise<void>;
      hitShown(label: string): Promise<void>;
      idle(): Promise<void>;
      paletteKey(text: string): Promise<number>;
      barePaletteOpen(): Promise<number>;
      barePaletteKey(text: string): Promise<number>;
    };
  }
}

// A vocabulary of made-up words, so the index holds as many distinct terms as a novel.
const SYLLABLES = ['ba', 'ce', 'di', 'fo', 'gu', 'la', 'me', 'ni', 'po', 'ru', 'sa', 'te', 'vi', 'zo', 'cha', 'tri', 'bre', 'sto'];
const VOCABULARY = Array.from({ length: 3000 }, (_, i) => {
  let word = '';
  for (let n = i + 7; word.length < 6; n = Math.floor(n / SYLLABLES.length) + 3) word += SYLLABLES[n % SYLLABLES.length];
  return word;
});

/** A paragraph of `count` words: "nuit" every tenth word, "lanterne" now and then. */
function paragraph(count: number, seed: number): Y.XmlElement {
  const words: string[] = [];
  for (let w = 0; w < count; w += 1) {
    const n = seed * 7919 + w * 104_729;
    words.push(w % 10 === 5 ? 'nuit' : (seed + w) % 487 === 0 ? 'lanterne' : VOCABULARY[n % VOCABULARY.length]!);
  }
  const element = new Y.XmlElement('paragraph');
  element.insert(0, [new Y.XmlText(words.join(' ') + '.')]);
  return element;
}

const host = document.getElementById('root')!;
const side = document.createElement('div');
document.body.append(side);
let workspace: Workspace;
let projectId = '';

const setValue = (input: HTMLInputElement, text: string) => {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, text);
  input.dispatchEvent(new Event('input', { bubbles: true }));
};

/** Resolves once `done` holds, checked after every change of the page and of the focus. */
function until(done: () => boolean): Promise<void> {
  if (done()) return Promise.resolve();
  return new Promise((resolve) => {
    const check = () => {
      if (!done()) return;
      observer.disconnect();
      document.removeEventListener('focusin', check);
      resolve();
    };
    const observer = new MutationObserver(check);
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    document.addEventListener('focusin', check);
  });
}

const field = () => host.querySelector<HTMLInputElement>('input[type="search"]')!;
const status = () => host.querySelector('.om-app-content [role="status"]')?.textContent ?? '';
/** The status line names the query its results are for ("… pour « nuit »", with the language's own spaces). */
const settledOn = (query: string) => () => /«\s(.*)\s»$/u.exec(status())?.[1] === query;

async function prepare(words: number, scenes: number, projects: number) {
  const start = performance.now();
  workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 600_000, onError: (error) => console.error(error), organisation: createOrganisation });
  for (let p = 1; p < projects; p += 1) await workspace.createProject({ title: `Projet ${String(p).padStart(2, '0')}`, type: 'blank', language: 'fr' });
  projectId = await workspace.createProject({ title: 'Le Phare', type: 'blank', language: 'fr' });
  const open = await workspace.openProject(projectId);
  const chapter = open.structure.addNode({ type: 'chapter', title: 'Un', position: { parentId: open.structure.roots().manuscript } });
  const perScene = Math.round(words / scenes);
  let total = 0;
  for (let s = 0; s < scenes; s += 1) {
    const id = open.structure.addNode({ type: 'scene', title: `Scène ${s + 1}`, position: { parentId: chapter } });
    const text = await workspace.openText(projectId, open.structure.node(id)!.docId!);
    const blocks = Array.from({ length: Math.ceil(perScene / 100) }, (_, b) => paragraph(100, s * 1000 + b));
    total += blocks.length * 100;
    text.doc.getXmlFragment('content').insert(0, blocks);
    await text.release();
  }
  await open.release();
  await workspace.flush();
  const setUp = performance.now() - start;

  const indexing = performance.now();
  const pages = {
    others: {
      search: (params: Record<string, string>) => (
        <>
          <SearchPage projectId={params['projectId']!} />
          <CommandPalette />
        </>
      ),
    },
  };
  const { router } = projectRouter(`/p/${projectId}/search`, workspace, pages, { queryClient: new QueryClient() });
  createRoot(host).render(
    <I18nProvider locale="fr">
      <RouterProvider router={router} />
    </I18nProvider>,
  );
  await until(() => field() !== null && status() !== '' && !status().includes('Indexation'));
  return { words: total, setUp, indexed: performance.now() - indexing };
}

/** The field holds `before` and its results are shown; then one key makes it `after`, until its results are painted. */
async function keystroke(before: string, after: string): Promise<number> {
  setValue(field(), before);
  await until(settledOn(before));
  await painted();
  const start = performance.now();
  setValue(field(), after);
  await until(settledOn(after));
  await painted();
  return performance.now() - start;
}

/** The index's own answer: the 50 best hits and the counts per kind, nothing drawn. */
function bareSearch(query: string): number {
  const handle = workspace.organisation!.projectSearch(projectId);
  try {
    const start = performance.now();
    handle.search(query, { limit: 50 });
    handle.count(query);
    return performance.now() - start;
  } finally {
    handle.release();
  }
}

/** A bare input's own echo of one key: the browser's floor. */
const bareInput = document.createElement('input');
side.append(bareInput);
async function bareEcho(): Promise<number> {
  const start = performance.now();
  bareInput.value += 'a';
  bareInput.dispatchEvent(new Event('input', { bubbles: true }));
  await painted();
  return performance.now() - start;
}

const combobox = () => document.querySelector<HTMLInputElement>('.om-cmdk input[role="combobox"]');

async function paletteOpen(): Promise<number> {
  const start = performance.now();
  document.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', ctrlKey: true, bubbles: true, cancelable: true }));
  await until(() => combobox() !== null && document.activeElement === combobox());
  await painted();
  return performance.now() - start;
}

async function paletteClose(): Promise<void> {
  document.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', ctrlKey: true, bubbles: true, cancelable: true }));
  await until(() => combobox() === null);
}

/** One key in the open palette, until its list is painted anew. */
async function keyIn(input: HTMLInputElement, text: string): Promise<number> {
  const list = input.closest('.om-cmdk')!.querySelector('[role="listbox"]')!;
  const before = list.innerHTML;
  const start = performance.now();
  setValue(input, text);
  await until(() => list.innerHTML !== before);
  await painted();
  return performance.now() - start;
}

const paletteKey = (text: string) => keyIn(combobox()!, text);

/** Resolves when the page has had a quiet moment: nothing pending in the background. */
const idle = () => new Promise<void>((resolve) => requestIdleCallback(() => resolve(), { timeout: 5000 }));

/** Waits until the palette lists an option of that label: its index is built. */
const hitShown = (label: string) =>
  until(() => [...document.querySelectorAll('.om-cmdk [role="option"]')].some((option) => option.textContent === label));

// The design system's palette alone, filtering the same number of fixed items itself.
const bareRoot = createRoot(side.appendChild(document.createElement('div')));
const bareItems: CommandItem[] = Array.from({ length: 40 }, (_, i) => ({
  id: `item:${i}`,
  group: i < 30 ? 'projects' : 'actions',
  icon: i < 30 ? 'book-open' : 'settings',
  label: i < 30 ? `Projet ${String(i + 1).padStart(2, '0')}` : `Action ${i}`,
}));
async function barePaletteOpen(): Promise<number> {
  flushSync(() => bareRoot.render(null));
  const start = performance.now();
  bareRoot.render(
    <I18nProvider locale="fr">
      <div className="om-overlay om-overlay--top">
        <PaletteBox items={bareItems} modal autoFocus />
      </div>
    </I18nProvider>,
  );
  await until(() => side.querySelector('input[role="combobox"]') === document.activeElement);
  await painted();
  return performance.now() - start;
}
const barePaletteKey = (text: string) => keyIn(side.querySelector<HTMLInputElement>('input[role="combobox"]')!, text);

window.aroundBench = { prepare, keystroke, bareSearch, bareEcho, paletteOpen, paletteClose, hitShown, idle, paletteKey, barePaletteOpen, barePaletteKey };
