// @vitest-environment node
// A binder nested 10,000 folders deep by a member's modified client, in a
// real browser: the corkboard and the outline draw, and the scene at the
// bottom opens from the outline, its binder drawn down to it (the pages that
// draw no row per folder are in deep-binder.test.tsx).
import { expect, it } from 'vitest';
import { builtPage } from '../../test/built-page';

const site = builtPage(new URL('./deep-binder-page/', import.meta.url));

it('the corkboard and the outline draw, and the scene at the bottom opens from the outline', async () => {
  const context = await site.chromium().newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(site.address());
  await page.waitForFunction(() => window.deep !== undefined);
  const broken = () => page.getByText('Something went wrong');

  // The corkboard: the scene on its card, under the folder that holds it.
  await page.locator('.om-plan-view').getByText('Tout au fond').waitFor();
  expect(await broken().count()).toBe(0);

  // The outline: a row for every folder, the scene's last.
  await page.evaluate(() => window.deep!.go('plan/outline'));
  const rows = page.locator('.om-outliner tbody tr');
  await rows.last().getByText('Tout au fond').waitFor();
  expect(await rows.count()).toBeGreaterThan(10_000);
  expect(await broken().count()).toBe(0);

  // Opened from its row: the editor, and the binder drawn down to the scene, its row the one selected.
  await rows.last().getByRole('button', { name: 'Open “Tout au fond”' }).click();
  await page.locator('.om-app-content .ProseMirror').waitFor();
  const selected = page.locator('[role="treeitem"][aria-selected="true"]');
  await selected.getByText('Tout au fond').waitFor();
  // Drawn inside the binder, however deep it stands.
  const [title, binder] = await Promise.all([selected.locator('.om-bnode-title').boundingBox(), page.locator('.om-binder').boundingBox()]);
  expect(title!.x + title!.width).toBeLessThanOrEqual(binder!.x + binder!.width);
  expect(await broken().count()).toBe(0);
  expect(errors).toEqual([]);
  await context.close();
}, 300_000);
