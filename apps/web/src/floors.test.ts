// The application stands on floors: a module imports from its own floor or
// the floors below it, never from above; a folder is entered through its
// door (`index.ts`); and no two folders import each other, even by a detour.
// This test reads every import under `src` and holds those three rules, so
// that the picture of the floors stays the code's own.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { describe, expect, test } from 'vitest';

/** The floors of `src`, lowest first: each name is a folder or a file (without its extension). */
const SRC_FLOORS: readonly (readonly string[])[] = [
  ['vite-env.d'],
  ['lib'],
  ['components'],
  ['project'],
  ['pages'],
  ['router'],
  ['App'],
  ['main'],
  ['entry'],
];

/**
 * The floors of `lib`, lowest first. At the bottom, what the browser and the
 * native platform offer and the small helpers that know nothing of the
 * application; then the local store's own pieces; then the services over it
 * and the start's plan; then the workspace that composes them; then what
 * screens read of it.
 */
const LIB_FLOORS: readonly (readonly string[])[] = [
  ['browser', 'platform', 'addresses', 'errors', 'fatal', 'fold', 'search-params', 'services', 'theme', 'timezones', 'title'],
  ['last-frame', 'local'],
  ['session', 'search', 'start', 'sync'],
  ['organisation', 'collab', 'locale'],
  ['workspace'],
  ['hooks', 'navigation'],
];

const SRC = dirname(fileURLToPath(import.meta.url));
const SOURCE = /\.(ts|tsx|js|mjs)$/;
const DOORS = ['index.ts', 'index.tsx'];

interface Import {
  from: string;
  to: string;
  dynamic: boolean;
}

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return SOURCE.test(entry.name) ? [path] : [];
  });
}

function isFile(path: string): boolean {
  try {
    return statSync(path).isFile();
  } catch {
    return false;
  }
}

function resolveImport(from: string, specifier: string): string | null {
  const base = resolve(dirname(from), specifier.replace(/\?.*$/, ''));
  const candidates = [base, ...['.ts', '.tsx', '.js', '.d.ts'].map((ext) => base + ext), ...DOORS.map((door) => join(base, door))];
  return candidates.find(isFile) ?? null;
}

/** The relative imports of every module under `root` that land under `root`, static and dynamic, paths relative to it. */
function readImports(root: string): Import[] {
  const imports: Import[] = [];
  for (const file of sourceFiles(root)) {
    const text = readFileSync(file, 'utf8');
    const found = ts.preProcessFile(text, true, true).importedFiles;
    for (const { fileName } of found) {
      if (!fileName.startsWith('.')) continue;
      const target = resolveImport(file, fileName);
      if (target === null) throw new Error(`${relative(root, file)}: import introuvable ${fileName}`);
      const to = relative(root, target);
      if (to.startsWith('..')) continue;
      // preProcessFile does not say which imports are dynamic: look for the call.
      const dynamic = new RegExp(`import\\(\\s*['"]${fileName.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}['"]`).test(text);
      imports.push({ from: relative(root, file), to, dynamic });
    }
  }
  return imports;
}

/**
 * Tests, their fixtures and the pages built for browser tests (a `*-page`
 * folder) stand above every floor: they build the real thing to test it, and
 * may reach any module of it.
 */
const isTest = (path: string) => /\.(test|fixture)\.[a-z]+$/.test(path) || path.split('/').some((folder) => folder.endsWith('-page'));

/** The name a path has among `floors`: its first segment under `base`, without extension for a file. */
function unitOf(path: string, base: string): string | null {
  if (base && !path.startsWith(`${base}/`)) return null;
  const rest = base ? path.slice(base.length + 1) : path;
  const [first, ...deeper] = rest.split('/');
  return deeper.length > 0 ? first! : first!.replace(/\.[a-z]+$/, '');
}

function floorOf(floors: readonly (readonly string[])[], unit: string): number {
  return floors.findIndex((floor) => floor.includes(unit));
}

/** Imports that go up a floor, and units no floor lists. */
function upwardImports(imports: readonly Import[], floors: readonly (readonly string[])[], base: string): string[] {
  const faults = new Set<string>();
  for (const { from, to } of imports) {
    if (isTest(from)) continue;
    const a = unitOf(from, base);
    const b = unitOf(to, base);
    if (a === null || b === null || a === b) continue;
    const [fa, fb] = [floorOf(floors, a), floorOf(floors, b)];
    if (fa < 0 || fb < 0) faults.add(`${fa < 0 ? a : b}: sur aucun étage`);
    else if (fb > fa) faults.add(`${from} -> ${to}`);
  }
  return [...faults];
}

/**
 * Static imports into another folder that skip its door. Walking down from
 * the two paths' common folder, the first folder with an `index.ts` is the
 * door the import must name. A dynamic import is a door of its own: it
 * loads a module apart, on demand.
 */
function doorSkips(imports: readonly Import[]): string[] {
  const faults: string[] = [];
  for (const { from, to, dynamic } of imports) {
    if (dynamic || isTest(from)) continue;
    const fromDirs = dirname(from).split('/');
    const toParts = to.split('/');
    let common = 0;
    while (common < fromDirs.length && common < toParts.length - 1 && fromDirs[common] === toParts[common]) common += 1;
    for (let depth = common + 1; depth < toParts.length; depth += 1) {
      const folder = toParts.slice(0, depth).join('/');
      const door = DOORS.map((name) => `${folder}/${name}`).find((path) => isFile(join(SRC, path)));
      if (door === undefined) continue;
      if (to !== door) faults.push(`${from} -> ${to} (porte : ${door})`);
      break;
    }
  }
  return faults;
}

/** Circles between the units under `base` (folders and loose files), each given once as the path round it. */
function folderCycles(imports: readonly Import[], base: string): string[] {
  const edges = new Map<string, Set<string>>();
  for (const { from, to } of imports) {
    if (isTest(from)) continue;
    const a = unitOf(from, base);
    const b = unitOf(to, base);
    if (a === null || b === null || a === b) continue;
    if (!edges.has(a)) edges.set(a, new Set());
    edges.get(a)!.add(b);
  }
  const cycles = new Set<string>();
  const visit = (unit: string, path: string[]) => {
    for (const next of edges.get(unit) ?? []) {
      const at = path.indexOf(next);
      if (at >= 0) {
        const circle = path.slice(at);
        const start = circle.indexOf([...circle].sort()[0]!);
        cycles.add([...circle.slice(start), ...circle.slice(0, start), circle[start]].join(' -> '));
      } else if (path.length < 12) visit(next, [...path, next]);
    }
  };
  for (const unit of edges.keys()) visit(unit, [unit]);
  return [...cycles];
}

const imports = readImports(SRC);

describe('the floors of the web application', () => {
  test('every folder of lib has a door', () => {
    const lib = join(SRC, 'lib');
    const doorless = readdirSync(lib, { withFileTypes: true })
      .filter((entry) => entry.isDirectory() && !DOORS.some((door) => isFile(join(lib, entry.name, door))))
      .map((entry) => entry.name);
    expect(doorless).toEqual([]);
  });

  test.each([
    ['src', SRC_FLOORS, ''],
    ['lib', LIB_FLOORS, 'lib'],
  ] as const)('no import goes up a floor of %s', (_name, floors, base) => {
    expect(upwardImports(imports, floors, base)).toEqual([]);
  });

  test('every folder is entered through its door', () => {
    expect(doorSkips(imports)).toEqual([]);
  });

  test.each([['src', ''], ['lib', 'lib']] as const)('no two units of %s import each other', (_name, base) => {
    expect(folderCycles(imports, base)).toEqual([]);
  });
});

describe('the floor rules themselves', () => {
  const floors = [['low'], ['mid'], ['top']];
  test.each([
    ['an import down a floor', 'mid/a.ts', 'low/index.ts', []],
    ['an import on the same floor', 'mid/a.ts', 'mid/b.ts', []],
    ['an import up a floor', 'low/a.ts', 'top/index.ts', ['low/a.ts -> top/index.ts']],
    ['a folder no floor lists', 'low/a.ts', 'attic/index.ts', ['attic: sur aucun étage']],
  ])('%s', (_case, from, to, faults) => {
    expect(upwardImports([{ from, to, dynamic: false }], floors, '')).toEqual(faults);
  });

  test('a circle through three folders is found once, and a line is no circle', () => {
    const edge = (from: string, to: string): Import => ({ from: `${from}/x.ts`, to: `${to}/index.ts`, dynamic: false });
    expect(folderCycles([edge('a', 'b'), edge('b', 'c'), edge('c', 'a')], '')).toEqual(['a -> b -> c -> a']);
    expect(folderCycles([edge('a', 'b'), edge('b', 'c')], '')).toEqual([]);
  });

  test('a module past a real door is found, the door itself and a dynamic import are not', () => {
    const into = (to: string, dynamic = false): Import => ({ from: 'pages/x/Page.tsx', to, dynamic });
    expect(doorSkips([into('lib/sync/controller.ts'), into('lib/sync/index.ts'), into('lib/platform/desktop.ts', true)])).toEqual([
      'pages/x/Page.tsx -> lib/sync/controller.ts (porte : lib/sync/index.ts)',
    ]);
  });
});
