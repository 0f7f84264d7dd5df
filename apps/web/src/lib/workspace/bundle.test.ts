// @vitest-environment node
// The signed-in layout mounts the workspace provider in the first bundle; the
// replicated-document library must still load only when a workspace opens,
// and the PDF library only when a PDF is first shown.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test } from 'vitest';

const folder = join(__dirname, '../../../dist-desktop');

test('the desktop build’s entry and what it imports statically hold no replicated-document library and no PDF library', () => {
  if (!existsSync(join(folder, 'index.html'))) throw new Error(`build the desktop bundle first (scripts/build.sh): ${folder}`);
  const html = readFileSync(join(folder, 'index.html'), 'utf8');
  const pending = [...html.matchAll(/src="[^"]*\/assets\/([^"]+\.js)"/g)].map((match) => match[1]!);
  const seen = new Set<string>();
  while (pending.length > 0) {
    const file = pending.pop()!;
    if (seen.has(file)) continue;
    seen.add(file);
    const code = readFileSync(join(folder, 'assets', file), 'utf8');
    // Static imports only: `import(...)` loads later.
    for (const match of code.matchAll(/(?:^|[;}\s])import\s*(?:[\w*{}\s,$]+from\s*)?["']\.\/([^"']+\.js)["']/g)) pending.push(match[1]!);
    expect(code.includes('Yjs was already imported'), file).toBe(false);
    expect(code.includes('GlobalWorkerOptions'), file).toBe(false);
  }
  expect(seen.size).toBeGreaterThan(0);
});
