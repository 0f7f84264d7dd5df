// @vitest-environment node
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';

// A class the source names but no style sheet defines draws nothing: a
// "visually hidden" label that no rule hides shows on screen. Every om- class
// in the source is styled, or is a hook that code or a test selects by name.
const root = join(import.meta.dirname, '../../../..');
const skip = /^(node_modules|dist.*)$/;

function files(dir: string, name: RegExp): string[] {
  return readdirSync(join(root, dir), { withFileTypes: true }).flatMap((entry) => {
    if (skip.test(entry.name)) return [];
    const path = join(dir, entry.name);
    return entry.isDirectory() ? files(path, name) : name.test(entry.name) ? [path] : [];
  });
}
const read = (paths: string[]) => paths.map((path) => ({ path, text: readFileSync(join(root, path), 'utf8') }));

const sheets = read(['packages/tokens', 'packages/ui/src', 'packages/ui/browser', 'packages/editor/src', 'apps/web/src', 'apps/desktop/page'].flatMap((dir) => files(dir, /\.css$/)));
const code = read(['packages/ui', 'packages/editor/src', 'apps/web/src', 'apps/web/test', 'apps/web/bench', 'apps/desktop'].flatMap((dir) => files(dir, /\.(tsx?|mjs|cc|h)$/)));
const styled = new Set(sheets.flatMap(({ text }) => [...text.matchAll(/\.(om-[\w-]+)/g)].map((m) => m[1]!)));
const selected = new Set(code.flatMap(({ text }) => [...text.matchAll(/\.(om-[\w-]+)/g)].map((m) => m[1]!)));

/** The om- classes a source file names: whole names, and prefixes a template completes (`om-status--${tone}`). */
function classesIn(text: string) {
  return [...text.matchAll(/(?<![\w.-])om-[a-z][\w-]*/g)]
    // An element's id or a form's name is not a class.
    .filter((m) => !/\b(id|form|htmlFor)=["'`{]*$/.test(text.slice(Math.max(0, m.index - 12), m.index)))
    .map((m) => ({ name: m[0], prefix: text.startsWith('${', m.index + m[0].length) }));
}

it('every om- class the source uses is defined by a style sheet or selected by name', () => {
  const known = (name: string, prefix: boolean) =>
    prefix ? [...styled].some((c) => c.startsWith(name)) : styled.has(name) || selected.has(name);
  const unknown = read(['apps/web/src', 'packages/ui/src', 'packages/editor/src'].flatMap((dir) => files(dir, /^(?!.*\.test\.).*\.tsx?$/)))
    .flatMap(({ path, text }) => classesIn(text).filter((c) => !known(c.name, c.prefix)).map((c) => `${path}: ${c.name}`));
  expect(unknown).toEqual([]);
});

it('finds a class no sheet defines, and reads template prefixes and ids apart', () => {
  expect(classesIn('<span className="om-sr-only" id="om-x-time"/> `om-streak-l${level}` `om-sync--${tone}`')).toEqual([
    { name: 'om-sr-only', prefix: false },
    { name: 'om-streak-l', prefix: true },
    { name: 'om-sync--', prefix: true },
  ]);
  expect(styled.has('om-sr')).toBe(true);
  expect(styled.has('om-sr-only')).toBe(false);
});
