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
}, 60_000);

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
