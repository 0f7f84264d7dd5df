// The plan views and the sheet list in the browser, on projects held in a
// memory workspace: a view's first render until its items are painted,
// beside the same view of an empty project; a card dropped with the keyboard
// until the board is painted anew, beside the same drop on a two-scene
// board; a keystroke in the sheet search until the grid is painted anew,
// beside a bare input's echo.
import '@ombrail/tokens/tokens.css';
import '@ombrail/ui/ombrail.css';
import type { LabelIndex } from '@ombrail/core';
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { QueryClient } from '@tanstack/react-query';
import { RouterProvider } from '@tanstack/react-router';
import type { ReactNode } from 'react';
import { createRoot } from 'react-dom/client';
import * as Y from 'yjs';
import { corkboardPath, entitiesPath, projectPath } from '../../src/lib/addresses';
import { createOrganisation } from '../../src/lib/organisation';
import { type Workspace } from '../../src/lib/workspace';
import { createWorkspace } from '../../src/lib/workspace/workspace';
import { CorkboardPage } from '../../src/pages/plan/Corkboard';
import { OutlinerPage } from '../../src/pages/plan/Outliner';
import { TimelinePage } from '../../src/pages/plan/Timeline';
import { EntitiesPage } from '../../src/pages/world/Entities';
import { Landed, projectRouter } from '../../src/project/project-router.fixture';
import { until } from '../page-wait';
import { painted } from '../typing';

export type View = 'cork' | 'outline' | 'timeline' | 'entities';

declare global {
  interface Window {
    planBench: {
      prepare(): Promise<{ words: number; scenes: number; sheets: number; setUp: number }>;
      firstRender(project: 'big' | 'empty', view: View): Promise<number>;
      drop(project: 'big' | 'small'): Promise<number>;
      keystroke(before: string, after: string): Promise<number>;
      bareEcho(): Promise<number>;
    };
  }
}

const POVS = ['Marie', 'Jean', 'Élise', 'Paul', 'Anne', 'Louis', 'Claire', 'Hugo'];
const FIRST = ['Marie', 'Jean', 'Élise', 'Paul', 'Anne', 'Louis', 'Claire', 'Hugo', 'Rose', 'Victor', 'Léa', 'Marc', 'Inès', 'Noé', 'Zoé'];
const LAST = ['Marchand', 'Dupont', 'Roux', 'Fabre', 'Morel', 'Girard', 'Mercier', 'Blanc', 'Garnier', 'Faure', 'Lambert', 'Bonnet', 'Martin', 'Lefèvre', 'Marin', 'Perrin', 'Morin', 'Leroy', 'Simon', 'Laurent'];
const WORDS = ['nuit', 'port', 'lanterne', 'mer', 'quai', 'vent', 'voile', 'phare', 'brume', 'sel', 'corde', 'rade'];

function paragraph(count: number, seed: number): Y.XmlElement {
  const words = Array.from({ length: count }, (_, w) => WORDS[(seed * 31 + w * 7) % WORDS.length]!);
  const element = new Y.XmlElement('paragraph');
  element.insert(0, [new Y.XmlText(words.join(' ') + '.')]);
  return element;
}

const host = document.getElementById('root')!;
let workspace: Workspace;
const ids = { big: '', empty: '', small: '' };
let go: (path: string) => Promise<void>;
let at = '';
const navigate = async (path: string) => {
  at = path;
  await go(path);
};

async function prepare() {
  const start = performance.now();
  workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 600_000, onError: (error) => console.error(error), organisation: createOrganisation });
  ids.empty = await workspace.createProject({ title: 'Vide', type: 'blank', language: 'fr' });
  ids.small = await workspace.createProject({ title: 'Deux scènes', type: 'blank', language: 'fr' });
  ids.big = await workspace.createProject({ title: 'Le Port', type: 'blank', language: 'fr' });

  const small = await workspace.openProject(ids.small);
  const one = small.structure.addNode({ type: 'chapter', title: 'Un', position: { parentId: small.structure.roots().manuscript } });
  for (const title of ['A', 'B']) small.structure.addNode({ type: 'scene', title, position: { parentId: one } });
  await small.release();

  const open = await workspace.openProject(ids.big);
  const { structure } = open;
  const service = workspace.organisation!;
  service.ensureTemplates(structure.doc, 'fr', ids.big);
  const world = service.models(structure.doc).world;
  const templates = world.templates();
  const sheets: string[] = [];
  for (let n = 0; n < 300; n += 1) {
    const name = `${FIRST[n % FIRST.length]} ${LAST[Math.floor(n / FIRST.length) % LAST.length]}`;
    sheets.push(world.addEntity({ templateId: templates[n % templates.length]!.id, name, summary: `Fiche ${n + 1}, ${WORDS[n % WORDS.length]}` }));
  }
  let words = 0;
  let scenes = 0;
  for (let c = 0; c < 60; c += 1) {
    const chapter = structure.addNode({ type: 'chapter', title: `Chapitre ${c + 1}`, position: { parentId: structure.roots().manuscript } });
    for (let s = 0; s < 10; s += 1, scenes += 1) {
      const id = structure.addNode({ type: 'scene', title: `Scène ${scenes + 1}`, position: { parentId: chapter } });
      structure.updateNode(id, {
        synopsis: `Au ${WORDS[scenes % WORDS.length]}, ${POVS[scenes % 8]} attend.`,
        pov: POVS[scenes % 8]!,
        when: `Jour ${1 + Math.floor(scenes / 4)}`,
        status: (['idea', 'draft', 'revised', 'final'] as const)[scenes % 4],
        label: ((scenes % 7) + 1) as LabelIndex,
      });
      structure.setMentions(id, [sheets[scenes % 300]!, sheets[(scenes * 7) % 300]!]);
      const text = await workspace.openText(ids.big, structure.node(id)!.docId!);
      const blocks = Array.from({ length: 5 }, (_, b) => paragraph(50, scenes * 10 + b));
      text.doc.getXmlFragment('content').insert(0, blocks);
      structure.setWords(id, 250);
      words += 250;
      await text.release();
    }
  }
  await open.release();
  await workspace.flush();
  const setUp = performance.now() - start;

  const page = (View: (props: { projectId: string }) => ReactNode) => (params: Record<string, string>) => <View projectId={params['projectId']!} />;
  const pages = {
    others: {
      'plan/cork': page(CorkboardPage),
      'plan/outline': page(OutlinerPage),
      'plan/timeline': page(TimelinePage),
      entities: page(EntitiesPage),
      blank: Landed,
    },
  };
  const { router } = projectRouter(`${projectPath(ids.empty)}/blank`, workspace, pages, { queryClient: new QueryClient() });
  go = (path) => router.navigate({ href: path });
  createRoot(host).render(
    <I18nProvider locale="fr">
      <RouterProvider router={router} />
    </I18nProvider>,
  );
  await until(() => host.querySelector('[data-testid="landed"]') !== null, 'the first page');
  return { words, scenes, sheets: sheets.length, setUp };
}

const ITEMS: Record<View, string> = { cork: '.om-icard', outline: '.om-outliner tbody tr', timeline: '.om-tl-row:not(.om-tl-head)', entities: '.om-ecard' };
const content = () => host.querySelector('.om-app-content');

/** From the route's change to the frame showing its items (for an empty project: the page in place). */
async function firstRender(project: 'big' | 'empty', view: View): Promise<number> {
  await navigate(`${projectPath(ids[project])}/blank`);
  at = '';
  await until(() => host.querySelector('[data-testid="landed"]') !== null, 'the blank page');
  await painted();
  const path = view === 'entities' ? 'entities' : `plan/${view}`;
  const start = performance.now();
  void navigate(`${projectPath(ids[project])}/${path}`);
  await until(() => content() !== null && (project === 'empty' ? host.querySelector('.om-app-content [aria-busy="true"]') === null : host.querySelectorAll(ITEMS[view]).length > 0), `${view} of ${project}`);
  await painted();
  return performance.now() - start;
}

const firstColumnTitles = () => [...(host.querySelector('.om-cork-col')?.querySelectorAll('.om-icard h3') ?? [])].map((title) => title.textContent).join('|');
const key = (target: Element, code: string) => target.dispatchEvent(new KeyboardEvent('keydown', { key: code, code: code === ' ' ? 'Space' : code, bubbles: true, cancelable: true }));
let downward = true;

/** The first card of the first column grabbed, moved one place and dropped: from the drop to the board painted anew. */
async function drop(project: 'big' | 'small'): Promise<number> {
  if (at !== corkboardPath(ids[project])) await navigate(corkboardPath(ids[project]));
  // The board offers moves once the project's role is read, a little after its cards show: until then Space only selects.
  await until(() => host.querySelectorAll('.om-cork-col .om-icard[draggable="true"]').length > 1, 'the board, open to moves');
  await painted();
  const cards = host.querySelector('.om-cork-col')!.querySelectorAll<HTMLElement>('.om-icard');
  const card = downward ? cards[0]! : cards[1]!;
  card.focus();
  key(card, ' ');
  await until(() => host.querySelector('.om-icard--drag') !== null, 'the grabbed card');
  await painted();
  key(document.activeElement ?? card, downward ? 'ArrowDown' : 'ArrowUp');
  await painted();
  const before = firstColumnTitles();
  const start = performance.now();
  key(document.activeElement ?? card, ' ');
  await until(() => firstColumnTitles() !== before, 'the dropped card');
  await painted();
  downward = !downward;
  return performance.now() - start;
}

const setValue = (input: HTMLInputElement, text: string) => {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, text);
  input.dispatchEvent(new Event('input', { bubbles: true }));
};

/** The sheet search holds `before`, its grid shown; one key makes it `after`, until the grid is painted anew. */
async function keystroke(before: string, after: string): Promise<number> {
  const field = () => host.querySelector<HTMLInputElement>('.om-app-content input[type="search"]');
  if (at !== entitiesPath(ids.big)) await navigate(entitiesPath(ids.big));
  await until(() => field() !== null && host.querySelectorAll('.om-ecard').length > 0, 'the sheet grid');
  const grid = () => host.querySelector('.om-world-grid, .om-app-content .om-empty')?.innerHTML ?? '';
  setValue(field()!, before);
  await painted();
  const shown = grid();
  const start = performance.now();
  setValue(field()!, after);
  await until(() => grid() !== shown, `the grid for ${after}`);
  await painted();
  return performance.now() - start;
}

const bareInput = document.createElement('input');
document.body.append(bareInput);
async function bareEcho(): Promise<number> {
  const start = performance.now();
  bareInput.value += 'a';
  bareInput.dispatchEvent(new Event('input', { bubbles: true }));
  await painted();
  return performance.now() - start;
}

window.planBench = { prepare, firstRender, drop, keystroke, bareEcho };
