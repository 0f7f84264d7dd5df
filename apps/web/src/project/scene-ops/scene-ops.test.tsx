import { CommentsDoc, bytesToBase64, isCodedError, type ProjectStructure } from '@ombrail/core';
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { createOrganisation } from '../../lib/organisation';
import { WorkspaceProvider, type Workspace } from '../../lib/workspace';
import { createWorkspace } from '../../lib/workspace/workspace';
import { SceneOpError, mergeScenes, splitScene } from './scene-ops';
import { useSceneOps } from './useSceneOps';

const made: Workspace[] = [];
afterEach(async () => {
  for (const workspace of made.splice(0)) await workspace.close().catch(() => undefined);
  vi.restoreAllMocks();
});

type Block = string | { deleted: string; kept: string };

interface Fixture {
  workspace: Workspace;
  projectId: string;
  structure: ProjectStructure;
  chapterId: string;
  scenes: string[];
  researchScene: string;
}

/** A project whose chapter holds one scene per text given, and a research scene. */
async function fixture(texts: Block[][], withComments = true): Promise<Fixture> {
  const workspace = createWorkspace('u1', new MemoryStorage(), {
    releaseGraceMs: 0,
    onError: () => undefined,
    ...(withComments ? { organisation: createOrganisation } : {}),
  });
  made.push(workspace);
  const projectId = await workspace.createProject({ title: 'Nuit', type: 'blank', language: 'fr' });
  const { structure } = await workspace.openProject(projectId);
  const roots = structure.roots();
  const chapterId = structure.addNode({ type: 'chapter', title: 'Un', position: { parentId: roots.manuscript } });
  const scenes = texts.map((_, i) => structure.addNode({ type: 'scene', title: `Scène ${i + 1}`, position: { parentId: chapterId } }));
  const researchScene = structure.addNode({ type: 'scene', title: 'Ailleurs', position: { parentId: roots.research } });
  for (const [i, blocks] of texts.entries()) {
    const { doc } = await workspace.openText(projectId, docIdOf(structure, scenes[i]!));
    doc.getXmlFragment('content').insert(0, blocks.map(paragraph));
  }
  return { workspace, projectId, structure, chapterId, scenes, researchScene };
}

function paragraph(block: Block): Y.XmlElement {
  const element = new Y.XmlElement('paragraph');
  const text = new Y.XmlText();
  if (typeof block === 'string') text.insert(0, block);
  else {
    text.insert(0, block.kept);
    text.insert(block.kept.length, block.deleted, { deletion: { id: 'r1', author: 'u2' } });
  }
  element.insert(0, [text]);
  return element;
}

function docIdOf(structure: ProjectStructure, nodeId: string): string {
  return structure.node(nodeId)!.docId!;
}

async function textDoc(f: Fixture, nodeId: string): Promise<Y.Doc> {
  return (await f.workspace.openText(f.projectId, docIdOf(f.structure, nodeId))).doc;
}

async function commentsOf(f: Fixture, nodeId: string): Promise<CommentsDoc> {
  return (await f.workspace.organisation!.openComments(f.projectId, docIdOf(f.structure, nodeId))).comments;
}

function paragraphs(doc: Y.Doc): string[] {
  return doc
    .getXmlFragment('content')
    .toArray()
    .map((block) => (block instanceof Y.XmlElement && block.nodeName === 'sceneBreak' ? '⁂' : (block as Y.XmlElement).toArray().filter((child) => child instanceof Y.XmlText).map(String).join('')));
}

/** An anchor at `offset` in the text of block `block`. */
function at(doc: Y.Doc, block: number, offset: number): string {
  const type = (doc.getXmlFragment('content').get(block) as Y.XmlElement).get(0) as Y.XmlText;
  return bytesToBase64(Y.encodeRelativePosition(Y.createRelativePositionFromTypeIndex(type, offset)));
}

/** Where an anchor now points: the text it lies in and the document that holds it. */
function resolve(anchor: string, docs: Y.Doc[]): { doc: Y.Doc; text: string; index: number } | null {
  for (const doc of docs) {
    const position = Y.createAbsolutePositionFromRelativePosition(Y.decodeRelativePosition(Uint8Array.from(atob(anchor), (c) => c.charCodeAt(0))), doc);
    if (position && !position.type._item?.deleted && position.type.doc === doc) return { doc, text: position.type.toString(), index: position.index };
  }
  return null;
}

function addThread(comments: CommentsDoc, quote: string, start: string, end: string): string {
  return comments.add({ kind: 'comment', anchor: { start, end }, quote, author: { id: 'u1', name: 'Ana' }, text: quote });
}

async function states(f: Fixture): Promise<Uint8Array[]> {
  const ids = [...f.scenes, f.researchScene];
  const docs = await Promise.all(ids.map((id) => textDoc(f, id)));
  const comments = await Promise.all(ids.map((id) => commentsOf(f, id)));
  return [f.structure.doc, ...docs, ...comments.map((c) => c.doc)].map((doc) => Y.encodeStateAsUpdate(doc));
}

async function refusal(run: () => Promise<unknown>): Promise<string> {
  try {
    await run();
  } catch (error) {
    expect(error).toBeInstanceOf(SceneOpError);
    expect((error as Error).name).toBe('SceneOpError');
    return (error as SceneOpError).code;
  }
  throw new Error('not refused');
}

const continued = (title: string) => `${title} (suite)`;

describe('splitScene', () => {
  it('moves the blocks from the index into a new scene right after, with the scene fields but not its notes', async () => {
    const f = await fixture([['Un deux.', 'Trois quatre cinq.', 'Six.'], ['Après.']]);
    const [first, next] = f.scenes as [string, string];
    f.structure.updateNode(first, { status: 'revised', label: 3, pov: 'Ana', when: 'J2', keywords: ['pluie'], synopsis: 'S', notes: 'N', wordGoal: 900 });

    const created = await splitScene(f.workspace, f.projectId, first, 1, continued);

    expect(f.structure.children(f.chapterId).map((node) => node.id)).toEqual([first, created, next]);
    const node = f.structure.node(created)!;
    expect(node).toMatchObject({ type: 'scene', title: 'Scène 1 (suite)', status: 'revised', label: 3, pov: 'Ana', when: 'J2', keywords: ['pluie'] });
    expect(node).toMatchObject({ synopsis: '', notes: '', wordGoal: null });
    expect(paragraphs(await textDoc(f, first))).toEqual(['Un deux.']);
    expect(paragraphs(await textDoc(f, created))).toEqual(['Trois quatre cinq.', 'Six.']);
    expect([f.structure.node(first)!.words, node.words]).toEqual([2, 4]);
  });

  it('keeps a thread cut by the split ending at the source end, and moves a thread of the moved text', async () => {
    const f = await fixture([['Alpha.', 'Beta gamma.', 'Delta.']]);
    const [scene] = f.scenes as [string];
    const doc = await textDoc(f, scene);
    const comments = await commentsOf(f, scene);
    const across = addThread(comments, 'across', at(doc, 1, 0), at(doc, 2, 3));
    const inside = addThread(comments, 'inside', at(doc, 2, 1), at(doc, 2, 4));
    const before = addThread(comments, 'before', at(doc, 0, 0), at(doc, 0, 2));

    const created = await splitScene(f.workspace, f.projectId, scene, 2, continued);

    const target = await textDoc(f, created);
    const moved = await commentsOf(f, created);
    expect(comments.threads().map((thread) => thread.id).sort()).toEqual([across, before].sort());
    expect(moved.threads().map((thread) => thread.id)).toEqual([inside]);
    const cut = comments.thread(across)!.anchor;
    expect(resolve(cut.start, [doc])).toMatchObject({ doc, text: 'Beta gamma.', index: 0 });
    // Its end now sits at the very end of what stayed.
    expect(Y.createAbsolutePositionFromRelativePosition(Y.decodeRelativePosition(Uint8Array.from(atob(cut.end), (c) => c.charCodeAt(0))), doc)).toMatchObject({ index: 2 });
    const carried = moved.thread(inside)!.anchor;
    expect(resolve(carried.start, [target])).toMatchObject({ doc: target, text: 'Delta.', index: 1 });
    expect(resolve(carried.end, [target])).toMatchObject({ doc: target, text: 'Delta.', index: 4 });
    expect(comments.thread(before)!.anchor).toEqual({ start: at(doc, 0, 0), end: at(doc, 0, 2) });
  });

  it('counts words without the text marked as deleted', async () => {
    const f = await fixture([['Un.', { kept: 'Deux trois ', deleted: 'quatre cinq six' }, { kept: 'Sept ', deleted: 'huit' }]]);
    const [scene] = f.scenes as [string];
    const created = await splitScene(f.workspace, f.projectId, scene, 2, continued);
    expect(f.structure.node(scene)!.words).toBe(3);
    expect(f.structure.node(created)!.words).toBe(1);
  });

  it.each([
    ['block 0', (f: Fixture) => splitScene(f.workspace, f.projectId, f.scenes[0]!, 0, continued), 'too_few'],
    ['a fractional block', (f: Fixture) => splitScene(f.workspace, f.projectId, f.scenes[0]!, 1.5, continued), 'too_few'],
    ['an unknown node', (f: Fixture) => splitScene(f.workspace, f.projectId, 'nope', 1, continued), 'not_found'],
    ['a chapter', (f: Fixture) => splitScene(f.workspace, f.projectId, f.chapterId, 1, continued), 'not_scene'],
    ['one scene', (f: Fixture) => mergeScenes(f.workspace, f.projectId, [f.scenes[0]!]), 'too_few'],
    ['one scene twice', (f: Fixture) => mergeScenes(f.workspace, f.projectId, [f.scenes[0]!, f.scenes[0]!]), 'too_few'],
    ['a research scene', (f: Fixture) => mergeScenes(f.workspace, f.projectId, [f.scenes[0]!, f.researchScene]), 'not_scene'],
    ['a chapter', (f: Fixture) => mergeScenes(f.workspace, f.projectId, [f.scenes[0]!, f.chapterId]), 'not_scene'],
    ['an unknown id', (f: Fixture) => mergeScenes(f.workspace, f.projectId, [f.scenes[0]!, f.scenes[1]!, 'nope']), 'not_found'],
  ])('refuses %s and leaves every document byte-identical', async (_, run, code) => {
    const f = await fixture([['Un.', 'Deux.'], ['Trois.']]);
    addThread(await commentsOf(f, f.scenes[0]!), 'fil', at(await textDoc(f, f.scenes[0]!), 1, 0), at(await textDoc(f, f.scenes[0]!), 1, 2));
    const before = await states(f);
    expect(await refusal(() => run(f))).toBe(code);
    expect(await states(f)).toEqual(before);
  });
});

describe('mergeScenes', () => {
  it('keeps the first in reading order, appends the others after a scene break each, and trashes them', async () => {
    const f = await fixture([['Un.'], ['Deux mots.'], ['Trois.', 'Quatre.']]);
    const [s1, s2, s3] = f.scenes as [string, string, string];
    f.structure.updateNode(s1, { synopsis: ' Début ' });
    f.structure.updateNode(s3, { synopsis: 'Fin' });
    const entity = new Y.XmlElement('entityMention');
    entity.setAttribute('entityId', 'e1');
    ((await textDoc(f, s3)).getXmlFragment('content').get(1) as Y.XmlElement).insert(1, [entity]);

    expect(await mergeScenes(f.workspace, f.projectId, [s3, s1, s2])).toBe(s1);

    expect(paragraphs(await textDoc(f, s1))).toEqual(['Un.', '⁂', 'Deux mots.', '⁂', 'Trois.', 'Quatre.']);
    const kept = f.structure.node(s1)!;
    expect(kept).toMatchObject({ synopsis: 'Début\nFin', words: 5, mentions: ['e1'] });
    const trash = f.structure.roots().trash;
    expect(f.structure.children(trash).map((node) => node.id)).toEqual([s2, s3]);
    // The merged scenes keep their own text.
    expect(paragraphs(await textDoc(f, s2))).toEqual(['Deux mots.']);
  });

  it('gives an empty kept scene the first text without a leading break', async () => {
    const f = await fixture([[], ['Deux.'], ['Trois.']]);
    await mergeScenes(f.workspace, f.projectId, f.scenes);
    expect(paragraphs(await textDoc(f, f.scenes[0]!))).toEqual(['Deux.', '⁂', 'Trois.']);
  });

  it('moves the threads into the kept scene; a restored scene has its text back without them', async () => {
    const f = await fixture([['Un.'], ['Deux trois.']]);
    const [s1, s2] = f.scenes as [string, string];
    const doc2 = await textDoc(f, s2);
    const comments2 = await commentsOf(f, s2);
    const thread = addThread(comments2, 'trois', at(doc2, 0, 5), at(doc2, 0, 10));

    await mergeScenes(f.workspace, f.projectId, [s1, s2]);

    const kept = await commentsOf(f, s1);
    expect(kept.threads().map((t) => t.id)).toEqual([thread]);
    const keptDoc = await textDoc(f, s1);
    expect(resolve(kept.thread(thread)!.anchor.start, [keptDoc])).toMatchObject({ doc: keptDoc, text: 'Deux trois.', index: 5 });
    f.structure.restoreNode(s2);
    expect(f.structure.node(s2)!.parentId).toBe(f.chapterId);
    expect(paragraphs(doc2)).toEqual(['Deux trois.']);
    expect(comments2.threads()).toEqual([]);
  });

  it('moves the text without threads when there is no organisation service', async () => {
    const f = await fixture([['Un.'], ['Deux.']], false);
    await mergeScenes(f.workspace, f.projectId, f.scenes);
    expect(paragraphs(await textDoc(f, f.scenes[0]!))).toEqual(['Un.', '⁂', 'Deux.']);
  });

  it('changes nothing when opening the third scene fails, and releases what it opened', async () => {
    const f = await fixture([['Un.'], ['Deux.'], ['Trois.']]);
    const third = docIdOf(f.structure, f.scenes[2]!);
    addThread(await commentsOf(f, f.scenes[1]!), 'deux', at(await textDoc(f, f.scenes[1]!), 0, 0), at(await textDoc(f, f.scenes[1]!), 0, 4));
    const before = await states(f);
    const open = f.workspace.openText.bind(f.workspace);
    let held = 0;
    vi.spyOn(f.workspace, 'openText').mockImplementation(async (projectId, docId) => {
      if (docId === third) throw new Error('disque indisponible');
      const opened = await open(projectId, docId);
      held += 1;
      return { ...opened, release: () => ((held -= 1), opened.release()) };
    });

    await expect(mergeScenes(f.workspace, f.projectId, f.scenes)).rejects.toThrow('disque indisponible');

    expect(held).toBe(0);
    vi.restoreAllMocks();
    expect(await states(f)).toEqual(before);
  });
});

describe('useSceneOps', () => {
  it('titles the new scene after the split one, or the untitled text', async () => {
    const f = await fixture([['Un.', 'Deux.'], ['Trois.', 'Quatre.']]);
    f.structure.updateNode(f.scenes[1]!, { title: '   ' });
    const wrapper = ({ children }: { children?: ReactNode }) => (
      <QueryClientProvider client={new QueryClient()}>
        <I18nProvider locale="fr">
          <WorkspaceProvider userId="u1" workspace={f.workspace}>
            {children}
          </WorkspaceProvider>
        </I18nProvider>
      </QueryClientProvider>
    );
    const { result, rerender } = renderHook(() => useSceneOps(), { wrapper });
    const ops = result.current;
    rerender();
    expect(result.current).toBe(ops);
    const named = await ops.splitSceneAt(f.projectId, f.scenes[0]!, 1);
    const untitled = await ops.splitSceneAt(f.projectId, f.scenes[1]!, 1);
    await waitFor(() => expect(f.structure.node(named)!.title).toBe('Scène 1 (suite)'));
    expect(f.structure.node(untitled)!.title).toBe('Sans titre (suite)');
    expect(isCodedError(await ops.mergeScenes(f.projectId, [f.scenes[0]!]).catch((e: unknown) => e), 'too_few')).toBe(true);
  });
});
