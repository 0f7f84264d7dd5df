import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, expect, test } from 'vitest';
import { sharedBuild } from './shared-build';

const folders: string[] = [];
const runFolder = async () => {
  const folder = await mkdtemp(join(tmpdir(), 'ombrail-shared-build-'));
  folders.push(folder);
  return folder;
};
afterEach(async () => {
  await Promise.all(folders.splice(0).map((folder) => rm(folder, { recursive: true, force: true })));
});

test('files asking at once get one build, and only once it is complete', async () => {
  const folder = await runFolder();
  let builds = 0;
  const buildInto = async (outDir: string) => {
    builds += 1;
    await mkdir(outDir);
    await writeFile(join(outDir, 'index.html'), 'built');
  };
  const answers = await Promise.all([1, 2, 3].map(() => sharedBuild(folder, buildInto)));
  expect(builds).toBe(1);
  expect(new Set(answers)).toEqual(new Set([join(folder, 'dist')]));
  expect(await readFile(join(folder, 'dist', 'index.html'), 'utf8')).toBe('built');
});

test('a failed build fails the files waiting for it instead of hanging them', async () => {
  const folder = await runFolder();
  const buildInto = () => Promise.reject(new Error('syntax error in page'));
  const answers = await Promise.allSettled([1, 2].map(() => sharedBuild(folder, buildInto)));
  const reasons = answers.map((answer) => (answer.status === 'rejected' ? String(answer.reason) : 'built'));
  expect(reasons.sort()).toEqual(['Error: syntax error in page', 'Error: the shared build failed in another test file']);
});
