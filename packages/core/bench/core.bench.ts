import * as Y from 'yjs';
import { bench, describe } from 'vitest';
import { OUTLINE_COLUMNS } from '../src/organisation/outline-columns';
import { corkboardColumns, filterChoices, outlineRows, timelineLanes } from '../src/organisation/views';
import { ProjectStructure } from '../src/project/structure';
import { applyTypography } from '../src/text/typography';
import { countWords } from '../src/text/wordcount';
import { frenchScene, largeBinder } from './fixtures';

const scene = frenchScene(10_000);
const typed = applyTypography(scene, 'fr');

describe(`text of a ${countWords(scene)}-word French scene`, () => {
  bench('countWords', () => {
    countWords(typed);
  });
  bench('applyTypography (fr)', () => {
    applyTypography(scene, 'fr');
  });
  bench('applyTypography (fr) on its own result', () => {
    applyTypography(typed, 'fr');
  });
});

// 10 parts × 10 chapters × 19 scenes and the three roots: 2,013 nodes.
const { doc, structure } = largeBinder(10, 10, 19);
const scenes = structure.scenesInOrder().map((node) => node.id);
const chapters = structure
  .children(structure.roots().manuscript)
  .flatMap((part) => structure.children(part.id))
  .map((node) => node.id);
let turn = 0;
// A second device kept in step, whose single changes reach the binder.
const remote = new Y.Doc();
Y.applyUpdate(remote, Y.encodeStateAsUpdate(doc));
let lastUpdate: Uint8Array | null = null;
remote.on('update', (update: Uint8Array, origin: unknown) => {
  if (origin !== 'local-echo') lastUpdate = update;
});
doc.on('update', (update: Uint8Array, origin: unknown) => {
  if (origin !== 'remote') Y.applyUpdate(remote, update, 'local-echo');
});

describe(`structure of ${doc.getMap('nodes').size} nodes`, () => {
  bench('first read: open and build the tree', () => {
    const fresh = new ProjectStructure(doc);
    fresh.tree();
    fresh.dispose();
  });
  bench('setWords, then manuscriptWords (view rebuilt)', () => {
    structure.setWords(scenes[turn++ % scenes.length]!, turn);
    structure.manuscriptWords();
  });
  bench('updateNode title, then tree()', () => {
    structure.updateNode(scenes[turn++ % scenes.length]!, { title: `Scène ${turn}` });
    structure.tree();
  });
  bench('addNode in the middle of a chapter', () => {
    const chapter = chapters[turn++ % chapters.length]!;
    const before = structure.children(chapter)[5]!.id;
    structure.addNode({ type: 'scene', title: 'ajout', position: { parentId: chapter, beforeId: before } });
  });
  bench('moveNode a scene to another chapter', () => {
    const id = scenes[turn++ % scenes.length]!;
    structure.moveNode(id, { parentId: chapters[turn % chapters.length]!, beforeId: null });
  });
  bench('trashNode then restoreNode', () => {
    const id = scenes[turn++ % scenes.length]!;
    structure.trashNode(id);
    structure.restoreNode(id);
  });
  bench('remote change of one node applied, then scenesInOrder', () => {
    (remote.getMap('nodes').get(scenes[turn++ % scenes.length]!) as Y.Map<unknown>).set('title', `distant ${turn}`);
    Y.applyUpdate(doc, lastUpdate!, 'remote');
    structure.scenesInOrder();
  });
});

// 1,500 scenes of 100 words: a manuscript of 150,000 words.
const plan = largeBinder(10, 10, 15);
plan.doc.transact(() => {
  plan.structure.scenesInOrder().forEach((scene, i) => {
    plan.structure.setWords(scene.id, 100);
    plan.structure.updateNode(scene.id, {
      pov: ['Ana', 'Bruno', 'Chloé', ''][i % 4],
      when: i % 3 === 0 ? `Jour ${i % 40}, ${8 + (i % 10)} h 30` : `${1 + (i % 28)}/0${1 + (i % 9)}/1910`,
      keywords: i % 5 === 0 ? ['nuit', 'mer'] : ['jour'],
      label: ((i % 6) + 1) as 1,
      synopsis: 'Une scène où il se passe quelque chose de décisif.',
    });
  });
});
const planScenes = plan.structure.scenesInOrder().map((scene) => scene.id);
const filter = { statuses: ['draft' as const], text: 'décisif' };

describe(`plan views of ${plan.structure.manuscriptWords()} words`, () => {
  bench('corkboardColumns', () => {
    corkboardColumns(plan.structure, filter);
  });
  bench('outlineRows, every column', () => {
    outlineRows(plan.structure, filter, OUTLINE_COLUMNS);
  });
  bench('timelineLanes', () => {
    timelineLanes(plan.structure, filter, 'fr');
  });
  bench('filterChoices', () => {
    filterChoices(plan.structure);
  });
  let changes = 0;
  bench('after a word count changed: the three views', () => {
    plan.structure.setWords(planScenes[changes++ % planScenes.length]!, changes);
    corkboardColumns(plan.structure, filter);
    outlineRows(plan.structure, filter, OUTLINE_COLUMNS);
    timelineLanes(plan.structure, filter, 'fr');
  });
});
