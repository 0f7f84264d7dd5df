// Draws the program's icon (app.ombrail.desktop.svg) at the hicolor theme's
// usual sizes, in Debian's Chromium, into hicolor/<size>x<size>/apps; run it
// again after changing the drawing:
//   node apps/desktop/packaging/icons/render.mjs
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { runnerImport } from 'vite';

const here = import.meta.dirname;
const { launchChromium } = (await runnerImport(join(here, '../../../../tests/browser/src/index.ts'))).module;
export const SIZES = [16, 24, 32, 48, 64, 128, 256, 512];
const svg = readFileSync(join(here, 'app.ombrail.desktop.svg'), 'utf8');

const chromium = await launchChromium();
try {
  const page = await (await chromium.newContext()).newPage();
  for (const size of SIZES) {
    await page.setViewportSize({ width: size, height: size });
    await page.setContent(`<style>html,body{margin:0;background:transparent}svg{display:block;width:${size}px;height:${size}px}</style>${svg}`);
    const folder = join(here, 'hicolor', `${size}x${size}`, 'apps');
    mkdirSync(folder, { recursive: true });
    await page.screenshot({ path: join(folder, 'app.ombrail.desktop.png'), omitBackground: true });
  }
} finally {
  await chromium.close();
}
