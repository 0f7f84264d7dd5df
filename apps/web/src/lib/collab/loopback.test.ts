// @vitest-environment node
// Two accounts on one project over the loopback account server: the owner A
// and the co-author B, each with a workspace, its sync and its collaboration
// service.
import { createApiClient, type ApiClient } from '@ombrail/api-client';
import { contentOf, DEFAULT_POLL_MS, nodeFromJson, ProjectStructure, SyncEngine } from '@ombrail/core';
import { MemoryStorage } from '@ombrail/storage';
import { AccountServer } from '@ombrail/account-server';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { displaySync } from '../../project/frame/sync-model';
import { createWorkspace, type Workspace } from '../workspace/workspace';
import type { CollabFactory } from './deps';
import { collabClientOf } from './factory';
import { CollabService } from './service';

const NO_TABS = { locks: null, channel: null };

interface Member {
  id: string;
  email: string;
  api: ApiClient;
  workspace: Workspace;
  service: CollabService;
  visible: boolean;
  errors: unknown[];
}

let server: AccountServer;
let a: Member;
let b: Member;
let projectId: string;
const pollMs = vi.spyOn(SyncEngine.prototype, 'setPollMs');

async function member(name: string): Promise<Member> {
  let token: string | null = null;
  const api = createApiClient({ baseUrl: server.url, auth: { kind: 'token', getToken: () => token } });
  const email = `${name}@example.org`;
  const answer = (await api.register({
    name, email, password: 'correct horse battery', locale: 'fr', marketing_opt_in: false,
    device: { name: 'Poste', platform: 'linux', app_version: 'test' },
  })) as { token: string; user: { id: string } };
  token = answer.token;
  const self = { visible: true, errors: [] as unknown[] } as Member;
  const collab: CollabFactory = (deps) =>
    new CollabService({ ...deps, api: collabClientOf(deps.api), tabs: NO_TABS, isVisible: () => self.visible, onVisibilityChange: () => () => undefined });
  const workspace = createWorkspace(answer.user.id, new MemoryStorage(), {
    releaseGraceMs: 0,
    onError: (error) => self.errors.push(error),
    sync: { api, tabs: NO_TABS },
    collab,
  });
  return Object.assign(self, { id: answer.user.id, email, api, workspace, service: workspace.collab! });
}

const seen = (viewer: Member) => viewer.service.presence(projectId).others.map((other) => other.user.id);

beforeAll(async () => {
  server = await AccountServer.start();
  a = await member('ana');
  b = await member('bruno');
  projectId = await a.workspace.createProject({ title: 'Roman', type: 'novel', language: 'fr' });
  await a.workspace.sync.syncNow();
  server.share(projectId, b.email, 'coauthor');
  await b.workspace.sync.syncNow();
  await vi.waitFor(async () => expect(await b.workspace.storage.getProject(projectId)).toBeDefined());
});

afterAll(async () => {
  await a?.workspace.close();
  await b?.workspace.close();
  await server?.close();
  pollMs.mockRestore();
});

describe('collaboration between two accounts', () => {
  it('each sees the other once and both engines poll faster', async () => {
    a.service.acquirePresence(projectId);
    b.service.acquirePresence(projectId);
    await vi.waitFor(() => {
      expect(seen(a)).toEqual([b.id]);
      expect(seen(b)).toEqual([a.id]);
      expect(a.service.presence(projectId).active && b.service.presence(projectId).active).toBe(true);
    }, { interval: 50 });
    await vi.waitFor(() => expect(pollMs.mock.calls.filter(([ms]) => ms === 2000)).toHaveLength(2));
  });

  it('a hidden member leaves the others\' view once the time-to-live runs out', async () => {
    const paced = pollMs.mock.calls.length;
    b.visible = false;
    // B's next beat finds the page hidden and sets its engine back to the idle pace: B's last heartbeat
    // has had its answer by then, so none lands after the clock has moved on.
    await vi.waitFor(() => expect(pollMs.mock.calls.slice(paced).map(([ms]) => ms)).toContain(DEFAULT_POLL_MS));
    server.advanceClock(31_000);
    await vi.waitFor(() => expect(seen(a)).toEqual([]), { interval: 50 });
  });

  it('a mention reaches the other member\'s counter with the sync status', async () => {
    await a.api.notifyMentions(projectId, { doc_name: `comments:${projectId}`, thread_id: 't', message_id: 'm', user_ids: [b.id], node_title: null });
    await b.workspace.sync.syncNow();
    expect(b.service.unread()).toBe(1);
  });

  it('a proofreader\'s rename refused by the server stays on the device and is never shown as synced', async () => {
    await a.api.updateMemberRole(projectId, b.id, 'editor');
    await b.workspace.sync.syncNow();
    const open = await b.workspace.openProject(projectId);
    const scene = open.structure.scenesInOrder()[0]!;
    // What the interface no longer offers, as an older or modified device would still send it.
    open.structure.updateNode(scene.id, { title: 'Renommée' });
    await b.workspace.flush();
    await b.workspace.sync.syncNow();
    const structureName = `project:${projectId}`;
    await vi.waitFor(() => expect(b.service.unsent(projectId)).toContain(structureName));
    // Refused, it is not synced: neither the engine nor the displayed state says so.
    expect(b.workspace.sync.state()).toMatchObject({ status: 'error', error: 'forbidden' });
    expect(displaySync(b.workspace.sync.state(), true, false, { unsent: b.service.unsent(projectId).length > 0 })).toBe('error');
    const onServer = new Y.Doc();
    Y.applyUpdate(onServer, server.docState(structureName));
    expect(new ProjectStructure(onServer).node(scene.id)?.title).toBe(scene.title);

    await b.service.discard(projectId, structureName);
    expect(b.service.unsent(projectId)).toEqual([]);
    await open.release();
    // Given up, the change leaves the device's copy as well.
    const again = await b.workspace.openProject(projectId);
    expect(again.structure.node(scene.id)?.title).toBe(scene.title);
    await again.release();
  });

  it('a member lowered to viewer keeps its text on the device, and after leaving loses its copy', async () => {
    await a.api.updateMemberRole(projectId, b.id, 'viewer');
    await b.workspace.sync.syncNow();
    const open = await b.workspace.openProject(projectId);
    const scene = open.structure.scenesInOrder()[0] ?? open.structure.node(open.structure.addNode({ type: 'scene', title: 'S', position: { parentId: open.structure.roots().manuscript } }))!;
    const text = await b.workspace.openText(projectId, scene.docId!);
    contentOf(text.doc).insert(0, [nodeFromJson({ type: 'paragraph', content: [{ type: 'text', text: 'Gardé ici.' }] })]);
    await b.workspace.flush();
    await b.workspace.sync.syncNow();
    await vi.waitFor(() => expect(b.service.unsent(projectId)).toContain(`doc:${scene.docId}`));
    await text.release();
    await open.release();

    await b.api.leaveProject(projectId);
    await b.workspace.sync.syncNow();
    await vi.waitFor(async () => expect(await b.workspace.storage.getProject(projectId)).toBeUndefined());
    // Refusals after leaving end the presence quietly: nothing reaches the error reports.
    expect([...a.errors, ...b.errors]).toEqual([]);
  });
});
