// Splitting a scene at a paragraph and merging scenes into one. Text moves
// between replicated documents as new local changes, so it is saved,
// synchronised and can be undone through the versions; the documents are the
// pooled ones an open editor shares, so nothing typed meanwhile is lost.
import {
  CodedError,
  LOCAL_ORIGIN,
  appendTextDoc,
  countWords,
  endAnchor,
  mentionedEntities,
  relocateThreads,
  splitTextDoc,
  visibleText,
  type BinderNodeData,
  type CommentsDoc,
  type ProjectStructure,
} from '@ombrail/core';
import type * as Y from 'yjs';
import type { Workspace } from '../../lib/workspace';
import { reportBackgroundError } from '../../lib/local';

export type SceneOpCode = 'not_scene' | 'too_few' | 'not_found';

export class SceneOpError extends CodedError<SceneOpCode> {
  constructor(code: SceneOpCode) {
    super(code);
    this.name = 'SceneOpError';
  }
}

type OpsWorkspace = Pick<Workspace, 'openProject' | 'openText' | 'organisation'>;

/** What an operation opened; everything is released together when it ends, whatever happened. */
class Leases {
  private readonly releases: (() => Promise<void>)[] = [];

  /** Opens in parallel; on any failure the ones that did open are still released at the end. */
  async all<T extends { release(): Promise<void> }>(openings: readonly Promise<T>[]): Promise<T[]> {
    const settled = await Promise.allSettled(openings);
    for (const result of settled) if (result.status === 'fulfilled') this.releases.push(() => result.value.release());
    const failure = settled.find((result): result is PromiseRejectedResult => result.status === 'rejected');
    if (failure) throw failure.reason;
    return settled.map((result) => (result as PromiseFulfilledResult<T>).value);
  }

  async one<T extends { release(): Promise<void> }>(opening: Promise<T>): Promise<T> {
    return (await this.all([opening]))[0]!;
  }

  async releaseAll(): Promise<void> {
    const results = await Promise.allSettled(this.releases.splice(0).map((release) => release()));
    for (const result of results) if (result.status === 'rejected') reportBackgroundError(result.reason);
  }
}

interface OpenedText {
  doc: Y.Doc;
  /** None without an organisation service: no thread moves then. */
  comments: CommentsDoc | null;
}

/** Texts and their comments, all opened in parallel. */
async function openTexts(workspace: OpsWorkspace, leases: Leases, projectId: string, docIds: readonly string[]): Promise<OpenedText[]> {
  const service = workspace.organisation;
  type Opened = { release(): Promise<void>; doc: Y.Doc | null; comments: CommentsDoc | null };
  const opened = await leases.all(
    docIds.flatMap((docId): Promise<Opened>[] => {
      const text = workspace.openText(projectId, docId).then((open) => ({ release: open.release, doc: open.doc, comments: null }));
      if (!service) return [text];
      const comments = service.openComments(projectId, docId).then((open) => ({ release: open.release, doc: null, comments: open.comments }));
      return [text, comments];
    }),
  );
  const per = service ? 2 : 1;
  return docIds.map((_, i) => ({ doc: opened[i * per]!.doc!, comments: service ? opened[i * per + 1]!.comments : null }));
}

async function withStructure<T>(workspace: OpsWorkspace, projectId: string, run: (structure: ProjectStructure, leases: Leases) => Promise<T>): Promise<T> {
  const leases = new Leases();
  try {
    const { structure } = await leases.one(workspace.openProject(projectId));
    return await run(structure, leases);
  } finally {
    await leases.releaseAll();
  }
}

function isSceneWithText(node: BinderNodeData): boolean {
  return node.type === 'scene' && node.docId !== null && node.parentId !== null;
}

function anchorsOf(comments: CommentsDoc | null): string[] {
  return comments ? comments.threads().flatMap((thread) => [thread.anchor.start, thread.anchor.end]) : [];
}

/** Words as the editor counts them (tracked deletions left out) and the entities mentioned. */
function recount(structure: ProjectStructure, nodeId: string, doc: Y.Doc): void {
  structure.setWords(nodeId, countWords(visibleText(doc)));
  structure.setMentions(nodeId, mentionedEntities(doc));
}

/**
 * Moves the blocks from `blockIndex` on into a new scene placed right after
 * the split one; answers the new scene's id.
 */
export async function splitScene(
  workspace: OpsWorkspace,
  projectId: string,
  nodeId: string,
  blockIndex: number,
  titleOf: (title: string) => string,
): Promise<string> {
  // The first block always stays.
  if (!Number.isInteger(blockIndex) || blockIndex < 1) throw new SceneOpError('too_few');
  return withStructure(workspace, projectId, async (structure, leases) => {
    const node = structure.node(nodeId);
    if (!node) throw new SceneOpError('not_found');
    if (!isSceneWithText(node)) throw new SceneOpError('not_scene');
    const siblings = structure.children(node.parentId!);
    const next = siblings[siblings.findIndex((sibling) => sibling.id === nodeId) + 1];
    const newId = structure.addNode({ type: 'scene', title: titleOf(node.title), position: { parentId: node.parentId!, beforeId: next?.id ?? null } });
    structure.updateNode(newId, { status: node.status, label: node.label, pov: node.pov, when: node.when, keywords: node.keywords });
    const docId = structure.node(newId)?.docId;
    if (!docId) throw new SceneOpError('not_found');

    const [source, target] = await openTexts(workspace, leases, projectId, [node.docId!, docId]);
    const relocated = splitTextDoc(source!.doc, blockIndex, target!.doc, LOCAL_ORIGIN, anchorsOf(source!.comments));
    if (source!.comments && target!.comments) relocateThreads(source!.comments, target!.comments, relocated, endAnchor(source!.doc));
    recount(structure, nodeId, source!.doc);
    recount(structure, newId, target!.doc);
    return newId;
  });
}

/**
 * Appends the other scenes' text to the first in reading order, after a scene
 * break each, and sends them to the trash; answers the kept scene's id.
 * Every text and comments document is opened before anything changes, so a
 * failure while opening leaves every scene as it was.
 */
export async function mergeScenes(workspace: OpsWorkspace, projectId: string, ids: readonly string[]): Promise<string> {
  return withStructure(workspace, projectId, async (structure, leases) => {
    const wanted = new Set(ids);
    const scenes = structure.scenesInOrder().filter((scene) => wanted.has(scene.id) && isSceneWithText(scene));
    if (scenes.length < wanted.size) {
      for (const id of wanted) {
        const node = structure.node(id);
        if (!node) throw new SceneOpError('not_found');
        if (!isSceneWithText(node)) throw new SceneOpError('not_scene');
      }
      // Every one is a scene, but some lie in research or the trash.
      throw new SceneOpError('not_scene');
    }
    if (scenes.length < 2) throw new SceneOpError('too_few');

    const [kept, ...others] = await openTexts(workspace, leases, projectId, scenes.map((scene) => scene.docId!));
    others.forEach((other) => {
      const relocated = appendTextDoc(kept!.doc, other.doc, LOCAL_ORIGIN, true, anchorsOf(other.comments));
      if (other.comments && kept!.comments) relocateThreads(other.comments, kept!.comments, relocated, null);
    });
    const keptId = scenes[0]!.id;
    const synopsis = scenes
      .map((scene) => scene.synopsis.trim())
      .filter((text) => text !== '')
      .join('\n');
    structure.updateNode(keptId, { synopsis });
    recount(structure, keptId, kept!.doc);
    for (const scene of scenes.slice(1)) structure.trashNode(scene.id);
    return keptId;
  });
}
