import { existsSync } from 'node:fs';
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';

/**
 * A build that the test files of one run share, in the folder the run's
 * global set-up made: the first file to ask builds it into `dist` (making the
 * folder's lock is its claim), the others wait for its mark. Answers `dist`.
 */
export async function sharedBuild(folder: string, buildInto: (outDir: string) => Promise<void>): Promise<string> {
  const outDir = join(folder, 'dist');
  const [ready, failed] = [join(folder, 'ready'), join(folder, 'failed')];
  try {
    await mkdir(join(folder, 'lock'));
  } catch {
    for (;;) {
      if (existsSync(ready)) return outDir;
      if (existsSync(failed)) throw new Error('the shared build failed in another test file');
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  try {
    await buildInto(outDir);
  } catch (error) {
    await writeFile(failed, '');
    throw error;
  }
  await writeFile(ready, '');
  return outDir;
}
