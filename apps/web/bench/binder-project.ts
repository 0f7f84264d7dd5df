// A 2,000-node project for the binder's benchmarks.
import { ProjectStructure, type NodeType } from '@ombrail/core';
import * as Y from 'yjs';

export interface BigProject {
  structure: ProjectStructure;
  /** Every branch: the roots, parts, chapters and folders. */
  containers: string[];
  scenes: string[];
}

/** 10 parts × 10 chapters × 18 scenes in the manuscript, 9 folders × 9 notes in research: 2,000 nodes with the roots. */
export function bigProject(): BigProject {
  return fillBigProject(ProjectStructure.create(new Y.Doc(), { title: 'Banc', type: 'blank', language: 'fr' }, 1));
}

/** The same 2,000 nodes added to an empty project's structure. */
export function fillBigProject(structure: ProjectStructure): BigProject {
  const { manuscript, research, trash } = structure.roots();
  const containers = [manuscript, research, trash];
  const scenes: string[] = [];
  const add = (type: NodeType, parentId: string, title: string) => structure.addNode({ type: type as never, title, position: { parentId } });
  for (let p = 0; p < 10; p += 1) {
    const part = add('part', manuscript, `Partie ${p + 1}`);
    containers.push(part);
    for (let c = 0; c < 10; c += 1) {
      const chapter = add('chapter', part, `Chapitre ${c + 1}`);
      containers.push(chapter);
      for (let s = 0; s < 18; s += 1) {
        const scene = add('scene', chapter, `Scène ${s + 1}`);
        structure.setWords(scene, 900 + s);
        scenes.push(scene);
      }
    }
  }
  for (let f = 0; f < 9; f += 1) {
    const folder = add('folder', research, `Dossier ${f + 1}`);
    containers.push(folder);
    for (let n = 0; n < 9; n += 1) add('note', folder, `Note ${n + 1}`);
  }
  return { structure, containers, scenes };
}
