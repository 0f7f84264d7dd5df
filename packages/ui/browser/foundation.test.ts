// @vitest-environment node
import { join } from 'node:path';
import { THEME_TOKENS, type Theme } from '@ombrail/tokens';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { ARTIFACTS, galleryForFile } from './gallery';

const gallery = galleryForFile();


/** A token's value for a theme with its aliases (var(--x)) followed. */
function expected(token: string, theme: Theme): string {
  const value = THEME_TOKENS[token]![theme];
  const alias = /^var\((--[a-z0-9-]+)\)$/.exec(value);
  return alias ? expected(alias[1]!, theme) : value;
}

/**
 * What each token resolves to on a probe, next to what the literal value
 * resolves to: both go through the browser's own colour, shadow and image parsing.
 */
async function resolved(page: Page, theme: Theme): Promise<{ token: string; got: string; want: string }[]> {
  const cases = Object.keys(THEME_TOKENS).map((token) => ({
    token,
    want: expected(token, theme),
    property: token.endsWith('-image') ? 'border-image-source' : token.startsWith('--shadow') ? 'box-shadow' : 'background-color',
  }));
  return page.evaluate((list) => {
    const probe = document.createElement('div');
    const reference = document.createElement('div');
    document.querySelector('.om-root')!.append(probe, reference);
    return list.map(({ token, want, property }) => {
      probe.style.setProperty(property, `var(${token})`);
      reference.style.setProperty(property, want);
      return { token, got: getComputedStyle(probe).getPropertyValue(property), want: getComputedStyle(reference).getPropertyValue(property) };
    });
  }, cases);
}

describe('the style sheet in Chromium', () => {
  it.each([
    ['no attribute, light system', null, 'light', 'light'],
    ['no attribute, dark system', null, 'dark', 'dark'],
    ['light attribute, dark system', 'light', 'dark', 'light'],
    ['dark attribute, light system', 'dark', 'light', 'dark'],
  ] as const)('every colour token resolves to its value: %s', async (_, attribute, system, theme) => {
    const { context, page } = await gallery.open('#specimen', { colorScheme: system });
    if (attribute !== null) await page.evaluate((value) => document.documentElement.setAttribute('data-theme', value), attribute);
    const results = await resolved(page, theme);
    const wrong = results.filter((r) => r.got !== r.want);
    expect(wrong).toEqual([]);
    expect(results).toHaveLength(Object.keys(THEME_TOKENS).length);
    expect(await page.evaluate(() => getComputedStyle(document.documentElement).colorScheme)).toBe(theme);
    await context.close();
  });

  it('width rules follow the root container, not the window', async () => {
    const { context, page } = await gallery.open('#widths', { viewport: { width: 1400, height: 900 } });
    const shown = await page.evaluate(() =>
      [...document.querySelectorAll<HTMLElement>('[data-width]')].map((root) => ({
        width: root.dataset.width,
        sm: getComputedStyle(root.querySelector('.om-hide-sm')!).display !== 'none',
        md: getComputedStyle(root.querySelector('.om-hide-md')!).display !== 'none',
      })),
    );
    expect(shown).toEqual([
      { width: '700', sm: false, md: false },
      { width: '1000', sm: true, md: false },
      { width: '1300', sm: true, md: true },
    ]);
    await context.close();
  });

  it.each([
    ['no-preference', true],
    ['reduce', false],
  ] as const)('skeletons pulse and the caret blinks only without reduced motion (%s)', async (reducedMotion, moving) => {
    const { context, page } = await gallery.open('#widths', { reducedMotion });
    const running = await page.evaluate(() =>
      ['.om-skel', '.om-caret'].map((selector) =>
        document.querySelector(selector)!.getAnimations().some((animation) => animation.playState === 'running'),
      ),
    );
    expect(running).toEqual([moving, moving]);
    await context.close();
  });

  it('draws an option card selected from its checked input and a row selected from aria-selected', async () => {
    const { context, page } = await gallery.open('#widths');
    const backgrounds = () =>
      page.$$eval('.om-option, .om-table tr', (nodes) => nodes.map((node) => getComputedStyle(node).backgroundColor));
    const soft = await page.evaluate(() => {
      const probe = document.createElement('div');
      probe.style.background = 'var(--primary-soft)';
      document.querySelector('.om-root')!.append(probe);
      return getComputedStyle(probe).backgroundColor;
    });
    await page.click('text=Nouvelles');
    const [novel, stories, marked, free] = await backgrounds();
    expect([novel !== soft, stories, marked, free !== soft]).toEqual([true, soft, soft, true]);
    await context.close();
  });

  it('draws typed values in the text colour, also inside a dialog’s muted body', async () => {
    const { context, page } = await gallery.open('#specimen');
    const colours = await page.evaluate(() => {
      const body = document.createElement('div');
      body.className = 'om-modal-body';
      body.innerHTML = '<div class="om-control"><input value="Nom"><select><option>A</option></select></div><textarea class="om-textarea">Texte</textarea><p class="ink" style="color: var(--ink)"></p>';
      document.querySelector('.om-root')!.append(body);
      const colour = (selector: string) => getComputedStyle(body.querySelector(selector)!).color;
      return { body: getComputedStyle(body).color, ink: colour('.ink'), typed: ['input', 'select', 'textarea'].map(colour) };
    });
    expect(colours.body).not.toBe(colours.ink);
    expect(colours.typed).toEqual([colours.ink, colours.ink, colours.ink]);
    await context.close();
  });

  it('loads the four font files and saves the specimen page', async () => {
    for (const theme of ['light', 'dark'] as const) {
      const { context, page } = await gallery.open('#specimen', { colorScheme: theme, viewport: { width: 1280, height: 900 } });
      const faces = await page.evaluate(async () => {
        await document.fonts.ready;
        return [...document.fonts]
          .filter((face) => face.status === 'loaded')
          .map((face) => `${face.family} ${face.style}`)
          .sort();
      });
      expect(faces).toEqual(['Inter italic', 'Inter normal', 'Literata italic', 'Literata normal']);
      await page.screenshot({ path: join(ARTIFACTS, `specimen-${theme}.png`), fullPage: true });
      await context.close();
    }
  });
});
