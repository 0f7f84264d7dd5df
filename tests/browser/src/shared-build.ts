import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { TestProject } from 'vitest/node';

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

/**
 * A run's global set-up and tear-down of the folder its shared build goes
 * into: made under the system's temporary folder with `prefix`, provided to
 * the test files as `key`, removed once the run ends.
 */
export function sharedBuildFolder(key: string, prefix: string) {
  let folder: string | undefined;
  return {
    async setup(project: TestProject): Promise<void> {
      folder = await mkdtemp(join(tmpdir(), prefix));
      (project.provide as (key: string, value: string) => void)(key, folder);
    },
    async teardown(): Promise<void> {
      if (folder !== undefined) await rm(folder, { recursive: true, force: true });
    },
  };
}
