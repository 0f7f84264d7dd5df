import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { ProjectStructure } from '../project/structure';
import { contentOf, nodeFromJson } from './blocks';
import { READ_EDITION_MAX_BYTES, buildReadEdition, editionCanonicalJson, editionFingerprint, type ReadEdition } from './edition';
import { mentionCandidates, newMentions } from './mentions';
import type { MemberBrief } from './presence';
import type { PmNodeJson } from './types';

const text = (value: string, ...marks: string[]): PmNodeJson => ({ type: 'text', text: value, ...(marks.length ? { marks: marks.map((type) => ({ type })) } : {}) });
const para = (...content: PmNodeJson[]): PmNodeJson => ({ type: 'paragraph', ...(content.length ? { content } : {}) });

function project(build: (s: ProjectStructure, root: string) => void) {
  const doc = new Y.Doc();
  const structure = ProjectStructure.create(doc, { title: 'T', type: 'blank', language: 'fr' });
  build(structure, structure.roots().manuscript);
  const texts = new Map<string, Y.Doc>();
  const loadText = (id: string) => texts.get(id) ?? new Y.Doc();
  const write = (sceneId: string, ...nodes: PmNodeJson[]) => {
    const scene = new Y.Doc();
    contentOf(scene).insert(0, nodes.map(nodeFromJson));
    texts.set(sceneId, scene);
  };
  return { structure, loadText, write };
}

describe('buildReadEdition', () => {
  it('gives no chapters and no words for a manuscript without scenes', async () => {
    const { structure, loadText } = project(() => {});
    expect(await buildReadEdition(structure, loadText, { author: 'A', now: 7 })).toEqual({
      format: 1,
      title: 'T',
      subtitle: '',
      author: 'A',
      language: 'fr',
      words: 0,
      builtAt: 7,
      chapters: [],
    });
  });

  it('groups scenes by chapter, else by parent, in reading order', async () => {
    const ids: Record<string, string> = {};
    const { structure, loadText } = project((s, root) => {
      const part = s.addNode({ type: 'part', title: 'Partie', position: { parentId: root } });
      const chapter = s.addNode({ type: 'chapter', title: 'Ch', position: { parentId: part } });
      const folder = s.addNode({ type: 'folder', title: 'F', position: { parentId: chapter } });
      ids.s1 = s.addNode({ type: 'scene', title: 'S1', position: { parentId: folder } });
      ids.s2 = s.addNode({ type: 'scene', title: 'S2', position: { parentId: chapter } });
      ids.s3 = s.addNode({ type: 'scene', title: 'S3', position: { parentId: root } });
      ids.s4 = s.addNode({ type: 'scene', title: 'S4', position: { parentId: part } });
      ids.root = root;
      ids.chapter = chapter;
      ids.part = part;
    });
    const edition = await buildReadEdition(structure, loadText, { author: '' });
    expect(edition.chapters.map((c) => [c.id, c.title, c.scenes.map((s) => s.title)])).toEqual([
      [ids.chapter, 'Ch', ['S1', 'S2']],
      [ids.part, 'Partie', ['S4']],
      [ids.root, '', ['S3']],
    ]);
  });

  it('reads visible text with its kept marks, numbering the blocks it keeps', async () => {
    let scene = '';
    const { structure, loadText, write } = project((s, root) => {
      scene = s.addNode({ type: 'scene', title: 'S', position: { parentId: root } });
    });
    write(
      scene,
      para(text('gone', 'deletion')),
      { type: 'paragraph', attrs: { style: 'sceneTitle' }, content: [text('Titre')] },
      para(text(' ')),
      { type: 'sceneBreak' },
      para(text('Un', 'bold'), text(' deux', 'bold', 'italic'), text('x', 'deletion', 'bold'), text(' trois', 'bold', 'italic'), text(' quatre', 'insertion', 'italic'), text('!', 'strike', 'footnoteRef')),
      { type: 'paragraph', content: [text('Vers '), { type: 'hardBreak' }, { type: 'entityMention', attrs: { entityId: 'e', label: 'Anne' } }, { type: 'footnote', attrs: { text: 'n' } }] },
      { type: 'bulletList', content: [{ type: 'listItem', content: [para(text('a', 'bold'))] }, { type: 'listItem', content: [para(text('b'))] }] },
      { type: 'orderedList', content: [{ type: 'listItem', content: [para()] }, { type: 'listItem', content: [para(text('deux')), para(text('suite'))] }] },
      { type: 'blockquote', content: [para(text('cité'))] },
      { type: '#text', content: [text('nu', 'smallCaps')] },
    );
    const edition = await buildReadEdition(structure, loadText, { author: '', now: 0 });
    expect(edition.chapters[0]!.scenes[0]!.blocks).toEqual([
      { index: 0, style: 'heading', content: [{ text: 'Titre' }] },
      { index: 1, style: 'separator', content: [] },
      {
        index: 2,
        style: 'normal',
        content: [{ text: 'Un', marks: ['bold'] }, { text: ' deux trois', marks: ['bold', 'italic'] }, { text: ' quatre', marks: ['italic'] }, { text: '!', marks: ['strike'] }],
      },
      { index: 3, style: 'normal', content: [{ text: 'Vers \nAnne' }] },
      { index: 4, style: 'normal', content: [{ text: '• ' }, { text: 'a', marks: ['bold'] }] },
      { index: 5, style: 'normal', content: [{ text: '• b' }] },
      { index: 6, style: 'normal', content: [{ text: '2. deux' }] },
      { index: 7, style: 'normal', content: [{ text: 'suite' }] },
      { index: 8, style: 'quote', content: [{ text: 'cité' }] },
      { index: 9, style: 'normal', content: [{ text: 'nu', marks: ['smallcaps'] }] },
    ]);
    expect(edition.words).toBe(13);
  });

  it('passes at exactly 10 MiB and refuses one byte more', async () => {
    const { structure, loadText } = project(() => {});
    const size = (edition: ReadEdition) => Buffer.byteLength(JSON.stringify(edition));
    const small = await buildReadEdition(structure, loadText, { author: '', now: 1 });
    const fill = READ_EDITION_MAX_BYTES - size(small);
    const full = await buildReadEdition(structure, loadText, { author: 'a'.repeat(fill), now: 1 });
    expect(size(full)).toBe(READ_EDITION_MAX_BYTES);
    await expect(buildReadEdition(structure, loadText, { author: 'a'.repeat(fill + 1), now: 1 })).rejects.toThrow('edition_too_large');
  });

  it('passes on a failure to load a text', async () => {
    const { structure } = project((s, root) => s.addNode({ type: 'scene', title: 'S', position: { parentId: root } }));
    await expect(buildReadEdition(structure, () => Promise.reject(new Error('lost')), { author: '' })).rejects.toThrow('lost');
  });
});

describe('editionFingerprint', () => {
  const edition: ReadEdition = {
    format: 1,
    title: 'T',
    subtitle: '',
    author: '',
    language: 'fr',
    words: 1,
    builtAt: 123,
    chapters: [{ id: 'c', title: 'C', scenes: [{ id: 's', title: 'S', blocks: [{ index: 0, style: 'normal', content: [{ text: 'Hi' }] }] }] }],
  };

  it('hashes the canonical JSON without the build time', async () => {
    const json =
      '{"author":"","chapters":[{"id":"c","scenes":[{"blocks":[{"content":[{"text":"Hi"}],"index":0,"style":"normal"}],"id":"s","title":"S"}],"title":"C"}],"format":1,"language":"fr","subtitle":"","title":"T","words":1}';
    expect(editionCanonicalJson(edition)).toBe(json);
    const fingerprint = await editionFingerprint(edition);
    expect(fingerprint).toBe(createHash('sha256').update(json).digest('hex'));
    expect(await editionFingerprint({ ...edition, builtAt: 999 })).toBe(fingerprint);
    expect(await editionFingerprint({ ...edition, words: 2 })).not.toBe(fingerprint);
  });
});

describe('mentions', () => {
  const member = (id: string, name: string): MemberBrief => ({ id, name, role: 'coauthor', color: 'presence-1' });
  const members = [
    member('me', 'Écrivain Moi'),
    member('en', 'Écriture Nord'),
    member('jl', "Jean-Luc O'Hara"),
    ...Array.from({ length: 9 }, (_, i) => member(`m${i}`, `Membre ${i}`)),
  ];

  it.each([
    ['@ecr', ['en']],
    ['nord', ['en']],
    ['  @LUC ', ['jl']],
    ['hara', ['jl']],
    ['membre', ['m0', 'm1', 'm2', 'm3', 'm4', 'm5', 'm6', 'm7']],
    ['@', ['en', 'jl', 'm0', 'm1', 'm2', 'm3', 'm4', 'm5']],
    ['xyz', []],
  ])('%j proposes %j', (query, ids) => {
    expect(mentionCandidates(members, query, 'me').map((m) => m.id)).toEqual(ids);
  });

  it('notifies only the newly mentioned, once each, never the author', () => {
    const author = { id: 'a', name: 'A' };
    expect(newMentions({ mentions: ['b'] }, { author, mentions: ['a', 'b'] })).toEqual([]);
    expect(newMentions(null, { author, mentions: ['c', 'b', 'c'] })).toEqual(['c', 'b']);
  });
});
