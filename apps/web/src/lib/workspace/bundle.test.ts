// @vitest-environment node
// The signed-in layout mounts the workspace provider in the first bundle; the
// replicated-document library must still load only when a workspace opens,
// and the PDF library only when a PDF is first shown. The browser's store
// library (IndexedDB) is never on the desktop's way to its library page.
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test } from 'vitest';

const folder = join(__dirname, '../../../dist-desktop');
const assets = join(folder, 'assets');

function built(): void {
  if (!existsSync(join(folder, 'index.html'))) throw new Error(`build the desktop bundle first (scripts/build.sh): ${folder}`);
}

/** The chunks and every chunk they import statically (`import(...)` loads later), with their code. */
function staticClosure(files: string[]): Map<string, string> {
  const pending = [...files];
  const seen = new Map<string, string>();
  while (pending.length > 0) {
    const file = pending.pop()!;
    if (seen.has(file)) continue;
    const code = readFileSync(join(assets, file), 'utf8');
    seen.set(file, code);
    for (const match of code.matchAll(/(?:^|[;}\s])import\s*(?:[\w*{}\s,$]+from\s*)?["']\.\/([^"']+\.js)["']/g)) pending.push(match[1]!);
  }
  return seen;
}

/** The chunks a chunk loads on demand. */
const onDemand = (code: string) => [...code.matchAll(/import\(\s*[`'"]\.\/([^`'"]+\.js)[`'"]\s*\)/g)].map((match) => match[1]!);

test('the desktop build’s entry and what it imports statically hold no replicated-document library and no PDF library', () => {
  built();
  const html = readFileSync(join(folder, 'index.html'), 'utf8');
  const entry = staticClosure([...html.matchAll(/src="[^"]*\/assets\/([^"]+\.js)"/g)].map((match) => match[1]!));
  expect(entry.size).toBeGreaterThan(0);
  for (const [file, code] of entry) {
    expect(code.includes('Yjs was already imported'), file).toBe(false);
    expect(code.includes('GlobalWorkerOptions'), file).toBe(false);
  }
});

test('the desktop platform’s store and the workspace’s code hold no IndexedDB library', () => {
  built();
  const chunks = readdirSync(assets).filter((name) => name.endsWith('.js'));
  const holding = (text: string) => chunks.filter((name) => readFileSync(join(assets, name), 'utf8').includes(text));
  const [platform] = holding('plugin:opener|open_url');
  const workspace = chunks.filter((name) => /^open-[\w-]+\.js$/.test(name));
  expect(platform).toBeDefined();
  expect(workspace).toHaveLength(1);
  // The desktop store, loaded on demand by the platform when the account's store opens.
  const store = onDemand(readFileSync(join(assets, platform!), 'utf8'));
  expect(store.length).toBeGreaterThan(0);
  // The browser's store library is still built, for the web platform's store.
  expect(holding('Dexie loaded in the same app').length).toBeGreaterThan(0);
  for (const [file, code] of staticClosure([platform!, ...store, ...workspace])) {
    expect(code.includes('Dexie loaded in the same app'), file).toBe(false);
  }
});
