// A benchmark page folder built as the program ships it (production React),
// served on loopback, and Chromium launched: what every Chromium benchmark
// here starts from.
import { openBuiltPage, type OpenedPage } from '../test/built-page';

export type BuiltPage = Pick<OpenedPage, 'address' | 'chromium'>;

/** Builds the page in `folder` (beside this file), serves it and launches Chromium for `body`; closes and removes everything after. */
export async function withBuiltPage<T>(folder: string, body: (page: BuiltPage) => Promise<T>): Promise<T> {
  // Vitest's NODE_ENV would bundle React's development build.
  process.env.NODE_ENV = 'production';
  const page = await openBuiltPage(new URL(`./${folder}/`, import.meta.url), {
    mode: 'production', logLevel: 'warn', build: { chunkSizeWarningLimit: 20_000 },
  });
  try {
    return await body(page);
  } finally {
    await page.close();
  }
}
