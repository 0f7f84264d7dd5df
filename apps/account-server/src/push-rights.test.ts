import { ProjectStructure, type CollabRole } from '@ombrail/core';
import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { AccountServer } from './account-server';
import { callApi, registerDevice } from './test-accounts';

const PROJECT = '0000000000000000000000000p';
const TEXT = 'doc:000000000000000000000000d1';
const COMMENTS = 'comments:000000000000000000000000d1';
const STRUCTURE = `project:${PROJECT}`;

const servers: AccountServer[] = [];
afterEach(async () => {
  for (const server of servers.splice(0)) await server.close();
});

async function account(server: AccountServer, email: string) {
  const { token, id } = await registerDevice(server, email, email);
  let sent = 0;
  /** Pushes the change `edit` makes to the server's current state of `name`; answers the status. */
  const push = async (name: string, edit: (doc: Y.Doc) => void) => {
    const doc = new Y.Doc();
    Y.applyUpdate(doc, server.docState(name));
    const before = Y.encodeStateVector(doc);
    edit(doc);
    const data = Buffer.from(Y.encodeStateAsUpdate(doc, before)).toString('base64');
    const body = { project_id: PROJECT, docs: [{ name, updates: [{ id: `${email}-${++sent}`, data, hlc: `h${sent}` }] }] };
    return (await callApi(server, 'POST', '/sync/push', body, token)).status;
  };
  return { id, call: (method: string, path: string, body?: unknown) => callApi(server, method, path, body, token), push };
}

function thread(doc: Y.Doc, id: string, author: { id: string; name: string }) {
  const message = new Y.Map<unknown>();
  message.set('id', `${id}-m`);
  message.set('author', author);
  message.set('text', 'Note');
  const messages = new Y.Array<Y.Map<unknown>>();
  messages.push([message]);
  const map = new Y.Map<unknown>();
  map.set('author', author);
  map.set('messages', messages);
  doc.getMap('threads').set(id, map);
}

function paragraphText(doc: Y.Doc): Y.XmlText {
  return (doc.getXmlFragment('content').get(0) as Y.XmlElement).get(0) as Y.XmlText;
}

const revision = (authorId: string) => ({ insertion: { id: 'r1', authorId, authorName: 'x', date: 1 } });

async function project(role: CollabRole) {
  const server = await AccountServer.start();
  servers.push(server);
  const owner = await account(server, 'owner@example.org');
  const member = await account(server, 'member@example.org');
  await owner.call('PUT', `/projects/${PROJECT}`, { title: 'Roman' });
  server.share(PROJECT, 'member@example.org', role);
  await owner.push(TEXT, (doc) => {
    const paragraph = new Y.XmlElement('paragraph');
    paragraph.insert(0, [new Y.XmlText('Bonjour')]);
    doc.getXmlFragment('content').insert(0, [paragraph]);
  });
  await owner.push(COMMENTS, (doc) => thread(doc, 't-owner', { id: owner.id, name: 'Owner' }));
  await owner.push(STRUCTURE, (doc) => ProjectStructure.create(doc, { title: 'Roman', type: 'novel', language: 'fr' }).dispose());
  return { owner, member };
}

/** A change to the project's structure through the model the device uses, on its first scene. */
const structure = (change: (model: ProjectStructure, sceneId: string) => void): [string, (doc: Y.Doc) => void] => [
  STRUCTURE,
  (doc) => {
    const model = new ProjectStructure(doc);
    change(model, model.scenesInOrder()[0]!.id);
    model.dispose();
  },
];

type Push = (member: { id: string }, owner: { id: string }) => [string, (doc: Y.Doc) => void];
const PUSHES: Record<string, Push> = {
  'direct text edit': () => [TEXT, (doc) => paragraphText(doc).insert(7, ' !')],
  'text deleted': () => [TEXT, (doc) => paragraphText(doc).delete(0, 3)],
  'own tracked insertion': (member) => [TEXT, (doc) => paragraphText(doc).insert(7, ' !', revision(member.id))],
  'own thread': (member) => [COMMENTS, (doc) => thread(doc, 't-new', { id: member.id, name: 'Me' })],
  'thread under the owner’s name': (_, owner) => [COMMENTS, (doc) => thread(doc, 't-forged', { id: owner.id, name: 'Owner' })],
  'owner’s thread resolved': () => [COMMENTS, (doc) => (doc.getMap('threads').get('t-owner') as Y.Map<unknown>).set('resolved', true)],
  'owner’s thread deleted': () => [COMMENTS, (doc) => doc.getMap('threads').delete('t-owner')],
  'scene’s words and mentions refreshed': () =>
    structure((model, id) => {
      model.setWords(id, 12);
      model.setMentions(id, ['00000000000000000000000000']);
    }),
  'scene renamed': () => structure((model, id) => model.updateNode(id, { title: 'Autre' })),
  'scene added': () => structure((model, id) => model.addNode({ type: 'scene', title: 'Nouvelle', position: { parentId: model.node(id)!.parentId!, beforeId: null } })),
  'scene trashed': () => structure((model, id) => model.trashNode(id)),
  'project retitled': () => structure((model) => model.updateMeta({ title: 'Autre titre' })),
  'entity sheet added': () => [STRUCTURE, (doc) => doc.getMap('entities').set('e1', 'Léa')],
  'word count forged': () => [STRUCTURE, (doc) => ((doc.getMap('nodes').values().next().value as Y.Map<unknown>).set('words', -4))],
};

// Status of each push, by role: owner-like roles edit and moderate; a
// proofreader only adds tracked revisions and refreshes what they derive in
// the structure; a beta reader only comments as themselves; a viewer pushes
// nothing.
const EXPECTED: Record<string, Record<Exclude<CollabRole, 'owner'>, number>> = {
  'direct text edit': { coauthor: 200, editor: 403, beta_reader: 403, viewer: 403 },
  'text deleted': { coauthor: 200, editor: 403, beta_reader: 403, viewer: 403 },
  'own tracked insertion': { coauthor: 200, editor: 200, beta_reader: 403, viewer: 403 },
  'own thread': { coauthor: 200, editor: 200, beta_reader: 200, viewer: 403 },
  'thread under the owner’s name': { coauthor: 403, editor: 403, beta_reader: 403, viewer: 403 },
  'owner’s thread deleted': { coauthor: 200, editor: 403, beta_reader: 403, viewer: 403 },
  'owner’s thread resolved': { coauthor: 200, editor: 403, beta_reader: 403, viewer: 403 },
  'scene’s words and mentions refreshed': { coauthor: 200, editor: 200, beta_reader: 403, viewer: 403 },
  'scene renamed': { coauthor: 200, editor: 403, beta_reader: 403, viewer: 403 },
  'scene added': { coauthor: 200, editor: 403, beta_reader: 403, viewer: 403 },
  'scene trashed': { coauthor: 200, editor: 403, beta_reader: 403, viewer: 403 },
  'project retitled': { coauthor: 200, editor: 403, beta_reader: 403, viewer: 403 },
  'entity sheet added': { coauthor: 200, editor: 403, beta_reader: 403, viewer: 403 },
  'word count forged': { coauthor: 200, editor: 403, beta_reader: 403, viewer: 403 },
};

describe('pushes by role', () => {
  const roles = ['coauthor', 'editor', 'beta_reader', 'viewer'] as const;
  it.each(roles)('%s: each push is taken or refused as the role allows', async (role) => {
    const { owner, member } = await project(role);
    const got: Record<string, number> = {};
    for (const [label, make] of Object.entries(PUSHES)) {
      const [name, edit] = make(member, owner);
      got[label] = await member.push(name, edit);
    }
    expect(got).toEqual(Object.fromEntries(Object.entries(EXPECTED).map(([label, byRole]) => [label, byRole[role]])));
  });
});
