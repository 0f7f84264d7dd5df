// @vitest-environment node
// The whole scene editor in Chromium: layout, scrolling, focus and input
// methods, which happy-dom cannot show.
import { launchChromium, type ChromiumSession } from '@ombrail/test-browser';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import type { SceneState } from '../../page/scene';

/** The props these tests change: plain values that cross into the page. */
type Options = { typewriter?: boolean; typography?: boolean; trackChanges?: boolean; textMode?: 'direct' | 'tracked' | 'comment' | 'read' };

let chromium: ChromiumSession;
let page: Page;

beforeAll(async () => {
  chromium = await launchChromium();
  page = await (await chromium.newContext({ viewport: { width: 1000, height: 700 } })).newPage();
  await page.goto(`${inject('editorPage')}scene.html`);
  await page.waitForFunction(() => 'scenePage' in window);
});

afterAll(async () => {
  await chromium?.close();
});

const state = (): Promise<SceneState> => page.evaluate(() => window.scenePage.state());
// The manuscript's font faces load once text uses them; lines move until then.
const mount = (props: Options = {}, paragraphs: string[] = []) =>
  page.evaluate(async ({ p, t }) => {
    window.scenePage.mount(p as never, t);
    await document.fonts.ready;
  }, { p: props, t: paragraphs });
const update = (props: Options) => page.evaluate((p) => window.scenePage.update(p as never), props);
const frames = (n: number) =>
  page.evaluate(
    (count) => new Promise<void>((resolve) => {
      const step = (left: number) => (left === 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
      step(count);
    }),
    n,
  );

describe('typewriter mode in Chromium', () => {
  const long = Array.from({ length: 60 }, (_, i) => `Paragraphe ${i} : la pluie tombait sur les toits.`);

  test.each([
    ['reduce' as const, 5, false],
    ['reduce' as const, 60, true],
    ['reduce' as const, -60, true],
    ['no-preference' as const, 60, true],
  ])('motion %s, caret %d px from the middle: centred %s', async (motion, offset, moves) => {
    await page.emulateMedia({ reducedMotion: motion });
    await mount({ typewriter: true }, long);
    await page.evaluate(() => window.scenePage.setCaret(30, 3));
    await frames(2);
    await page.evaluate((o) => window.scenePage.placeCaretLine(o), offset);
    await page.evaluate(() => window.scenePage.takeScrolls());
    const before = await state();
    // A move along the same line: the vertical offset stays.
    await page.keyboard.press('ArrowRight');
    await frames(2);
    const scrolls = await page.evaluate(() => window.scenePage.takeScrolls());
    if (!moves) {
      expect(scrolls).toEqual([]);
      expect((await state()).scrollTop).toBe(before.scrollTop);
      return;
    }
    expect(scrolls).toEqual([motion === 'reduce' ? 'instant' : 'smooth']);
    await expect.poll(async () => Math.abs((await state()).caretOffset)).toBeLessThan(1);
  });

  test('a key typed with the caret off the middle brings its line there at once', async () => {
    await page.emulateMedia({ reducedMotion: 'no-preference' });
    await mount({ typewriter: true }, long);
    await page.evaluate(() => window.scenePage.setCaret(30, 3));
    await frames(2);
    await page.evaluate(() => window.scenePage.placeCaretLine(60));
    await page.evaluate(() => window.scenePage.takeScrolls());
    await page.keyboard.type('x');
    await frames(2);
    const [scrolls, after] = await Promise.all([page.evaluate(() => window.scenePage.takeScrolls()), state()]);
    expect({ scrolls, centred: Math.abs(after.caretOffset) < 1, typed: after.text.includes('Parxagraphe 30') }).toEqual({
      scrolls: ['instant'],
      centred: true,
      typed: true,
    });
  });
});

describe('the caret brought into view in Chromium', () => {
  const text = 'La pluie tombait sur les toits.';
  const long = Array.from({ length: 60 }, () => text);
  /** The scroller's inner box on screen, the window's height and how far the window has scrolled. */
  const frame = () =>
    page.evaluate(() => {
      const area = document.getElementById('scroller')!;
      const top = area.getBoundingClientRect().top;
      return { top, bottom: top + area.clientHeight, window: innerHeight, scrolled: scrollY };
    });

  test('lines typed under the scroll padding: the caret stays clear of it, the scroller alone moves, one style read per key', async () => {
    await mount({ typography: false }, long);
    // Style reads counted from here on; the raw function kept to put back.
    const styleReads = () => page.evaluate(() => (window as unknown as { styleReads: number }).styleReads);
    await page.evaluate(() => {
      document.getElementById('scroller')!.style.scrollPaddingBottom = '96px';
      const raw = window.getComputedStyle;
      Object.assign(window, { styleReads: 0, rawStyle: raw });
      window.getComputedStyle = (...args) => ((window as unknown as { styleReads: number }).styleReads++, raw.apply(window, args));
    });
    try {
      await page.evaluate((end) => window.scenePage.setCaret(30, end), text.length);
      // The caret's line inside the band the padding keeps clear.
      await page.evaluate(() => window.scenePage.placeCaretLine(170));
      // The first keys find the scroller and check the text's style, once per editor; the reads counted are the keys' after them.
      await page.keyboard.press('Enter');
      await page.keyboard.press('E');
      await page.evaluate(() => Object.assign(window, { styleReads: 0 }));
      const keys = ['l', 'l', 'e', 'Enter', 'v', 'i', 'n', 't'];
      for (const key of keys) await page.keyboard.press(key);
      await frames(1);
      const reads = await styleReads();
      const [{ caret, text: typed }, area] = await Promise.all([state(), frame()]);
      expect(typed).toContain('toits.\n\nElle\n\nvint\n\nLa pluie');
      expect(caret.bottom).toBeLessThanOrEqual(area.bottom - 96);
      expect(caret.top).toBeGreaterThanOrEqual(area.top);
      expect(area.scrolled).toBe(0);
      expect(reads).toBeLessThanOrEqual(keys.length);
    } finally {
      await page.evaluate(() => {
        document.getElementById('scroller')!.style.scrollPaddingBottom = '';
        window.getComputedStyle = (window as unknown as { rawStyle: typeof getComputedStyle }).rawStyle;
      });
    }
  });

  test('a scroller reaching below the window: a line typed under the window\'s edge brings the window along', async () => {
    await page.setViewportSize({ width: 1000, height: 300 });
    try {
      await mount({ typography: false }, long);
      await page.evaluate((end) => window.scenePage.setCaret(30, end), text.length);
      await page.evaluate(() => window.scenePage.placeCaretLine(170));
      await page.keyboard.press('Enter');
      await page.keyboard.type('Elle');
      await frames(1);
      const [{ caret }, area] = await Promise.all([state(), frame()]);
      expect(caret.top).toBeGreaterThanOrEqual(0);
      expect(caret.bottom).toBeLessThanOrEqual(area.window);
    } finally {
      await page.setViewportSize({ width: 1000, height: 700 });
      await page.evaluate(() => scrollTo(0, 0));
    }
  });
});

describe('suggestion lists in Chromium', () => {
  // The list's options, and whether it has its place yet (it is placed a moment after it opens).
  const listShown = async () => {
    const now = await state();
    return [now.options.length, now.popover !== null];
  };

  test('the "/" list sits 4 px under the trigger; arrows move the active option, wrapping, focus in the text', async () => {
    await mount({}, ['Il pleut.', '']);
    await page.keyboard.type('/');
    await expect.poll(listShown).toEqual([6, true]);
    const open = await state();
    expect(open.popover!.top).toBeCloseTo(open.trigger!.bottom + 4, 0);
    expect(open.popover!.left).toBeCloseTo(open.trigger!.left, 0);
    expect(open.activeDescendant).toBe(open.options[0]);
    await page.keyboard.press('ArrowUp');
    expect((await state()).activeDescendant).toBe(open.options[5]);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    const moved = await state();
    expect(moved.activeDescendant).toBe(open.options[1]);
    expect(moved.focusInText).toBe(true);
    await page.keyboard.press('Enter');
    const chosen = await state();
    expect(chosen.blocks).toEqual(['paragraph.normal:Il pleut.', 'paragraph.quote:']);
    expect(chosen.activeDescendant).toBeNull();
  });

  test('near the window\'s bottom the "/" list opens above its trigger, whole in the window', async () => {
    await page.setViewportSize({ width: 1000, height: 450 });
    try {
      const text = 'La pluie tombait sur les toits.';
      await mount({}, Array.from({ length: 60 }, () => text));
      await page.evaluate((end) => window.scenePage.setCaret(30, end), text.length);
      await page.evaluate(() => window.scenePage.placeCaretLine(150));
      await page.keyboard.type(' /');
      await expect.poll(listShown).toEqual([6, true]);
      const open = await state();
      expect(open.popover!.bottom).toBeCloseTo(open.trigger!.top - 4, 0);
      expect(open.popover!.top).toBeGreaterThanOrEqual(4);
    } finally {
      await page.setViewportSize({ width: 1000, height: 700 });
    }
  });

  test('a mouse press on an entity keeps the focus and selection; the click inserts it', async () => {
    await mount({}, ['']);
    await page.keyboard.type('Voir @Mar');
    await expect.poll(async () => (await state()).options.length).toBe(2);
    const before = await state();
    const option = page.locator('[role="option"]').nth(1);
    const box = (await option.boundingBox())!;
    await page.mouse.move(box.x + 5, box.y + box.height / 2);
    await page.mouse.down();
    const pressed = await state();
    expect(pressed.focusInText).toBe(true);
    expect(pressed.selection).toEqual(before.selection);
    expect(pressed.activeDescendant).toBe(before.options[1]);
    await page.mouse.up();
    expect((await state()).text).toBe('Voir Marseille ');
  });
});

describe('input methods in Chromium', () => {
  test.each([
    ['trackChanges', { trackChanges: true }],
    ['textMode', { textMode: 'tracked' as const }],
  ])('a composition survives a change of %s', async (_, change) => {
    await mount({}, ['']);
    await page.keyboard.type('Il a ');
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Input.imeSetComposition', { text: 'ét', selectionStart: 2, selectionEnd: 2 });
    await update(change);
    await cdp.send('Input.imeSetComposition', { text: 'été', selectionStart: 3, selectionEnd: 3 });
    await cdp.send('Input.insertText', { text: 'été' });
    await expect.poll(async () => (await state()).text).toBe('Il a été');
    await page.keyboard.type(' là');
    const after = await state();
    expect(after.text).toBe('Il a été là');
    expect(after.sameEditor).toBe(true);
    await cdp.detach();
  });
});

describe("a collaborator's caret in Chromium", () => {
  test('its name tag is small, above the line, not selectable, never in the words, and follows the caret', async () => {
    const TEXT = 'Elle écrivait sans relâche.';
    await mount({}, [TEXT]);
    const plainEnd = await page.evaluate(() => {
      const p = document.querySelector('.ProseMirror p')!.firstChild!;
      const range = document.createRange();
      range.setStart(p, p.textContent!.length - 1);
      range.setEnd(p, p.textContent!.length);
      return range.getBoundingClientRect().right;
    });
    // Inside "écrivait": position 1 is the paragraph's start.
    const inWord = await page.evaluate(() => window.scenePage.showCollaborator(1 + 'Elle écriva'.length));
    expect(inWord).not.toBeNull();
    const { caret, tag, textFontSize, lineEnd } = inWord!;
    expect(tag.position).toBe('absolute');
    expect(tag.fontSize).toBeLessThan(textFontSize);
    expect(tag.bottom).toBeLessThanOrEqual(caret.top + 1);
    expect(Math.abs(tag.left - caret.left)).toBeLessThan(4);
    expect(tag.userSelect).toBe('none');
    // The words keep their places: the caret's mark takes no room in the line.
    expect(Math.abs(lineEnd - plainEnd)).toBeLessThan(3);

    const moved = await page.evaluate(() => window.scenePage.showCollaborator(1 + 'Elle écrivait sans'.length));
    expect(moved!.tag.left).toBeGreaterThan(tag.left + 20);
    expect(Math.abs(moved!.tag.left - moved!.caret.left)).toBeLessThan(4);
    expect(await page.evaluate(() => window.scenePage.showCollaborator(null))).toBeNull();
  });
});

describe('the editing surface in Chromium', () => {
  test('its base rules hold, and a switch to another text adds or removes no style sheet', async () => {
    await mount({}, ['Deux  espaces, puis une ligne.']);
    const headChanges = await page.evaluate(() => {
      const watch = new MutationObserver(() => undefined);
      watch.observe(document.head, { childList: true, subtree: true });
      window.scenePage.switchText();
      const changed = watch.takeRecords().reduce((sum, record) => sum + record.addedNodes.length + record.removedNodes.length, 0);
      watch.disconnect();
      return changed;
    });
    expect(headChanges).toBe(0);
    const surface = await page.evaluate(() => {
      const style = getComputedStyle(document.querySelector('#root .ProseMirror')!);
      return [style.whiteSpaceCollapse, style.textWrapMode, style.fontVariantLigatures, style.position, style.overflowWrap];
    });
    expect(surface).toEqual(['break-spaces', 'wrap', 'none', 'relative', 'break-word']);
  });
});
