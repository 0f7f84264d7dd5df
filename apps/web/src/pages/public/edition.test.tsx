import { ApiError } from '@ombrail/api-client';
import type { ReadEdition } from '@ombrail/core';
import { I18nProvider } from '@ombrail/i18n/react';
import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { EditionView } from './EditionView';
import { isReadEdition, isStaleEdition, scenePassage } from './edition';

afterEach(cleanup);

const scene = { id: 's1', title: '', blocks: [] };
const good = { format: 1, title: 'Roman', chapters: [{ id: 'c1', scenes: [scene] }] };

describe('isReadEdition', () => {
  it.each([
    ['the minimal shape', good, true],
    ['no chapters', { ...good, chapters: [] }, true],
    ['another format', { ...good, format: 2 }, false],
    ['a title that is not text', { ...good, title: 3 }, false],
    ['chapters not a list', { ...good, chapters: {} }, false],
    ['a chapter without id', { ...good, chapters: [{ scenes: [] }] }, false],
    ['a scene whose blocks are not a list', { ...good, chapters: [{ id: 'c1', scenes: [{ id: 's1', blocks: 'x' }] }] }, false],
    ['a scene that is null', { ...good, chapters: [{ id: 'c1', scenes: [null] }] }, false],
    ['null', null, false],
    ['a list', [good], false],
  ])('%s', (_, value, expected) => {
    expect(isReadEdition(value)).toBe(expected);
  });
});

describe('isStaleEdition', () => {
  it.each([
    ['422 on scene_id', new ApiError({ status: 422, code: 'validation_failed', fields: { scene_id: ['stale'] } }), true],
    ['422 on block_index', new ApiError({ status: 422, code: 'validation_failed', fields: { block_index: ['stale'] } }), true],
    ['422 on the name', new ApiError({ status: 422, code: 'validation_failed', fields: { name: ['required'] } }), false],
    ['another status', new ApiError({ status: 404, code: 'not_found', fields: { scene_id: ['x'] } }), false],
    ['not an answer of the server', new Error('scene_id'), false],
  ])('%s', (_, error, expected) => {
    expect(isStaleEdition(error)).toBe(expected);
  });
});

describe('scenePassage', () => {
  it('starts at the first block that is not a break, quoting the title or the text, 200 characters at most', () => {
    const blocks = [
      { index: 0, style: 'separator', content: [] },
      { index: 1, style: 'normal', content: [{ text: 'a'.repeat(150) }, { text: 'b'.repeat(100) }] },
    ];
    expect(scenePassage({ id: 's', title: '', blocks } as never)).toEqual({ sceneId: 's', blockIndex: 1, quote: 'a'.repeat(150) + 'b'.repeat(50) });
    expect(scenePassage({ id: 's', title: 'Aube', blocks } as never)?.quote).toBe('Aube');
    expect(scenePassage({ id: 's', title: 'Aube', blocks: [blocks[0]] } as never)).toBeNull();
  });
});

function draw(content: unknown, style = 'normal') {
  const edition = { format: 1, title: 'R', chapters: [{ id: 'c1', title: '', scenes: [{ id: 's1', title: '', blocks: [{ index: 4, style, content }] }] }] };
  const { container } = render(
    <I18nProvider locale="en">
      <EditionView edition={edition as unknown as ReadEdition} />
    </I18nProvider>,
  );
  return container.querySelector('article')!;
}

describe('EditionView', () => {
  it.each([
    ['bold then italic: emphasis inside strong', [{ text: 'vif', marks: ['bold', 'italic'] }], '<strong><em>vif</em></strong>'],
    ['markup characters shown as text', [{ text: '<b>gras</b> & co' }], '&lt;b&gt;gras&lt;/b&gt; &amp; co'],
    ['an unknown mark: plain', [{ text: 'nu', marks: ['blink'] }], 'nu'],
    ['marks not a list: plain', [{ text: 'nu', marks: 'bold' }], 'nu'],
    ['small capitals around underline', [{ text: 'x', marks: ['smallcaps', 'underline'] }], '<span class="om-smallcaps"><u>x</u></span>'],
    ['a text that is not text', [{ text: 5 }, { text: 'ok' }], 'ok'],
    ['content not a list', 'text', ''],
  ])('%s', (_, content, html) => {
    const block = draw(content).querySelector('p')!;
    expect(block.innerHTML).toBe(html);
    expect([block.dataset['scene'], block.dataset['block']]).toEqual(['s1', '4']);
  });

  it('a break is a separator; an unknown style is a plain paragraph; untitled chapters and scenes are named by position', () => {
    const separator = draw([], 'separator');
    expect(separator.querySelector('p[role="separator"]')?.textContent).toBe('⁂');
    expect(separator.getAttribute('aria-label')).toBe('Scene 1');
    expect(separator.closest('section')?.id).toBe('ch-c1');
    expect(separator.closest('section')?.querySelector('h2')?.textContent).toBe('Chapter 1');
    expect(draw([{ text: 'x' }], 'constructor').querySelector('p')?.className).toBe('');
  });
});
