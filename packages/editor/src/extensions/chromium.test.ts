// @vitest-environment node
// Real keys and a real input method in Chromium: what happy-dom cannot show.
import { launchChromium, type ChromiumSession } from '@ombrail/test-browser';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, inject, test } from 'vitest';
import type { PageState } from '../../page/main';

let chromium: ChromiumSession;
let page: Page;

beforeAll(async () => {
  chromium = await launchChromium();
  const context = await chromium.newContext();
  page = await context.newPage();
  await page.goto(inject('editorPage'));
  await page.waitForFunction(() => 'editorPage' in window);
});

afterAll(async () => {
  await chromium?.close();
});

beforeEach(async () => {
  await page.evaluate(() => window.editorPage.mount('ombrail', 'fr'));
});

const state = (): Promise<PageState> => page.evaluate(() => window.editorPage.state());

describe('typing in Chromium', () => {
  test('*** then Enter gives a scene break and the caret in the empty paragraph after it', async () => {
    await page.keyboard.type('Avant');
    await page.keyboard.press('Enter');
    await page.keyboard.type('***');
    await page.keyboard.press('Enter');
    const after = await state();
    expect(after.blocks).toEqual(['paragraph.normal:Avant', 'sceneBreak:', 'paragraph.normal:']);
    expect(after.caretBlock).toBe(2);
  });

  test('French "Bonjour !" gets a narrow no-break space', async () => {
    await page.keyboard.type('Bonjour !');
    expect((await state()).text).toBe('Bonjour\u202f!');
  });

  test("an input method composition that ends on an apostrophe gets '’'", async () => {
    await page.keyboard.type('l');
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Input.imeSetComposition', { text: "'", selectionStart: 1, selectionEnd: 1 });
    await cdp.send('Input.insertText', { text: "'" });
    // The rules run once the composition has ended, a task after it.
    await expect.poll(async () => (await state()).text).toBe('l\u2019');
    await page.keyboard.type('homme');
    expect((await state()).text).toBe('l\u2019homme');
  });
});

describe('tracked changes in Chromium', () => {
  const mountTracked = () => page.evaluate(() => window.editorPage.mount('ombrail', 'fr', { tracking: true }));
  const load = (paragraphs: string[]) => page.evaluate((p) => window.editorPage.load(p), paragraphs);
  const setCaret = (block: number, offset: number) => page.evaluate(([b, o]) => window.editorPage.setCaret(b, o), [block, offset] as const);

  test.each([
    // [key, caret offset, revisions after three presses, caret offset after]
    ['Backspace', 6, 'abc[-anne:def]', 3],
    ['Delete', 0, '[-anne:abc]def', 3],
  ])('%s three times from offset %i strikes one revision', async (key, from, revisions, caret) => {
    await mountTracked();
    await load(['abcdef']);
    await setCaret(0, from);
    for (let i = 0; i < 3; i++) await page.keyboard.press(key);
    const after = await state();
    expect(after.revisions).toEqual([revisions]);
    expect(after.changes).toBe(1);
    expect(after.caretOffset).toBe(caret);
  });

  test("Backspace over one's own insertion erases it", async () => {
    await mountTracked();
    await load(['ab']);
    await page.keyboard.type('xyz');
    await page.keyboard.press('Backspace');
    expect((await state()).revisions).toEqual(['ab[+anne:xy]']);
  });

  test('joining paragraphs puts no mark', async () => {
    await mountTracked();
    await load(['un', 'deux']);
    await setCaret(1, 0);
    await page.keyboard.press('Backspace');
    expect((await state()).revisions).toEqual(['undeux']);
  });

  test('Ctrl+Z after a tracked Backspace takes the deletion back', async () => {
    await mountTracked();
    await load(['abc']);
    await page.keyboard.press('Backspace');
    expect((await state()).revisions).toEqual(['ab[-anne:c]']);
    await page.keyboard.press('Control+z');
    expect((await state()).revisions).toEqual(['abc']);
  });

  test('a tracked composition gives one insertion', async () => {
    await mountTracked();
    await load(['mot ']);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Input.imeSetComposition', { text: 'e', selectionStart: 1, selectionEnd: 1 });
    await cdp.send('Input.imeSetComposition', { text: 'é', selectionStart: 1, selectionEnd: 1 });
    await cdp.send('Input.insertText', { text: 'é' });
    // A second composition at once, then plain keys.
    await cdp.send('Input.imeSetComposition', { text: 't', selectionStart: 1, selectionEnd: 1 });
    await cdp.send('Input.insertText', { text: 't' });
    await page.keyboard.type('és');
    await expect.poll(async () => (await state()).revisions).toEqual(['mot [+anne:étés]']);
    expect((await state()).changes).toBe(1);
  });
});

describe('locked text in Chromium', () => {
  beforeEach(async () => {
    await page.evaluate(() => window.editorPage.mount('ombrail', 'fr', { locked: true, coauthor: true }));
    await page.evaluate(() => window.editorPage.coauthorWrites('Texte'));
    await page.evaluate(() => window.editorPage.setCaret(0, 2));
  });

  test('keys, paste, drop, Ctrl+Z and Ctrl+B change nothing while a co-author writes', async () => {
    await page.keyboard.type('abc');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Delete');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Control+z');
    await page.keyboard.press('Shift+ArrowRight');
    await page.keyboard.press('Control+b');
    await page.evaluate(() => {
      const target = document.querySelector('.ProseMirror p')!;
      for (const kind of ['paste', 'drop'] as const) {
        const data = new DataTransfer();
        data.setData('text/plain', 'collé');
        const event =
          kind === 'paste'
            ? new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true })
            : new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true, clientX: 10, clientY: 10 });
        target.dispatchEvent(event);
      }
    });
    await page.evaluate(() => window.editorPage.coauthorWrites('Déjà. '));
    const after = await state();
    expect(after.text).toBe('Déjà. Texte');
    expect(after.shown).toEqual(['Déjà. Texte']);
    expect(after.revisions).toEqual(['Déjà. Texte']);
    // The selection still moves: Shift+ArrowRight selected one character.
    expect(await page.evaluate(() => window.getSelection()!.toString())).toBe('x');
  });

  test('a composition is drawn back shortly after it ends', async () => {
    // Where the browser writes the composed text before the editor can refuse it.
    await page.evaluate(() => {
      const paragraph = document.querySelector('.ProseMirror p')!;
      paragraph.dispatchEvent(new CompositionEvent('compositionstart', { bubbles: true }));
      paragraph.firstChild!.textContent = 'Teüxte';
      paragraph.dispatchEvent(new CompositionEvent('compositionend', { bubbles: true, data: 'ü' }));
    });
    await expect.poll(async () => (await state()).shown).toEqual(['Texte']);
    expect((await state()).text).toBe('Texte');
  });
});
