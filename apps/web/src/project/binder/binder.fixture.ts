// A small binder covering every placement case the writing screens meet:
// a manuscript with a part, chapters and a folder, a research branch holding
// notes, and a trashed folder with a scene inside. Ids are looked up by name.
import { ProjectStructure, type NodeType } from '@ombrail/core';
import * as Y from 'yjs';

export const FIXTURE_NAMES = [
  'manuscript', 'research', 'trash',
  'part', 'chapter1', 'scene1', 'scene2', 'chapter2', 'scene3', 'folder', 'folderScene',
  'researchFolder', 'note1', 'researchScene', 'note2',
  'trashedFolder', 'trashedScene', 'trashedScene2',
] as const;
export type FixtureName = (typeof FIXTURE_NAMES)[number];

export interface BinderFixture {
  structure: ProjectStructure;
  doc: Y.Doc;
  id: Record<FixtureName, string>;
  /** The fixture name of an id, for readable failures. */
  name(id: string): string;
}

/**
 * manuscript
 *   part "Part One"
 *     chapter1 "Chapter 1": scene1 (100 words, pov " Anna "), scene2 (50, "Ben")
 *     chapter2 "Chapter 2" (empty)
 *   scene3 "   " (7 words, pov "Anna", label 2)
 *   folder "Drafts": folderScene (3 words)
 * research
 *   researchFolder "People": note1 (30 words)
 *   researchScene (5 words), note2
 * trash
 *   trashedFolder: trashedScene (11 words)
 *   trashedScene2 (directly in the trash)
 */
export function binderFixture(): BinderFixture {
  const doc = new Y.Doc();
  const structure = ProjectStructure.create(doc, { title: 'Roman', type: 'blank', language: 'en' }, 1);
  const roots = structure.roots();
  const id = { manuscript: roots.manuscript, research: roots.research, trash: roots.trash } as Record<FixtureName, string>;
  const add = (name: FixtureName, type: NodeType, parent: FixtureName, title: string, words = 0) => {
    id[name] = structure.addNode({ type: type as never, title, position: { parentId: id[parent] } });
    if (words) structure.setWords(id[name], words);
  };
  add('part', 'part', 'manuscript', 'Part One');
  add('chapter1', 'chapter', 'part', 'Chapter 1');
  add('scene1', 'scene', 'chapter1', 'Arrival', 100);
  add('scene2', 'scene', 'chapter1', 'Night', 50);
  add('chapter2', 'chapter', 'part', 'Chapter 2');
  add('scene3', 'scene', 'manuscript', '   ', 7);
  add('folder', 'folder', 'manuscript', 'Drafts');
  add('folderScene', 'scene', 'folder', 'Loose', 3);
  add('researchFolder', 'folder', 'research', 'People');
  add('note1', 'note', 'researchFolder', 'Anna', 30);
  add('researchScene', 'scene', 'research', 'Sketch', 5);
  add('note2', 'note', 'research', 'Places');
  add('trashedFolder', 'folder', 'manuscript', 'Old');
  add('trashedScene', 'scene', 'trashedFolder', 'Cut', 11);
  add('trashedScene2', 'scene', 'manuscript', 'Gone');
  structure.updateNode(id.scene1, { pov: ' Anna ' });
  structure.updateNode(id.scene2, { pov: 'Ben' });
  structure.updateNode(id.scene3, { pov: 'Anna', label: 2 });
  structure.trashNode(id.trashedFolder);
  structure.trashNode(id.trashedScene2);
  const names = new Map(Object.entries(id).map(([name, value]) => [value, name]));
  return { structure, doc, id, name: (value) => names.get(value) ?? value };
}
