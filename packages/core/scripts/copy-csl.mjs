#!/usr/bin/env node
// Copies the citation styles and locales the bibliography uses from the
// system's CSL packages into packages/core/data/csl, with their licence notes
// (the per-file copyright paragraphs and the licence grants). The files are
// not committed: the packages are the single source of truth.
import { mkdirSync, readFileSync, writeFileSync, copyFileSync, existsSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const CSL_DIR = join(here, '..', 'data', 'csl');
const ROOT = process.env.OMBRAIL_CSL_ROOT ?? '/usr/share/citation-style-language';
const DOC = process.env.OMBRAIL_CSL_DOC ?? '/usr/share/doc';

const SETS = [
  {
    pkg: 'citation-style-language-styles',
    folder: 'styles',
    files: [
      'chicago-author-date.csl',
      'apa.csl',
      'modern-language-association.csl',
      'iso690-author-date-fr-no-abstract.csl',
      'iso690-author-date-en.csl',
    ],
  },
  { pkg: 'citation-style-language-locales', folder: 'locales', files: ['locales-fr-FR.xml', 'locales-en-US.xml'] },
];

/** Keeps the header, the general licence grant, the licence texts and the paragraphs of our files. */
function licenceExtract(copyright, files) {
  const paragraphs = copyright.split(/\n[ \t]*\n/);
  const kept = paragraphs.filter((p, i) => {
    if (i === 0) return true;
    const m = /^Files:\s*(.*)$/m.exec(p);
    if (!m) return /^License:/m.test(p);
    const names = m[1].trim().split(/\s+/);
    return names.includes('*') || names.some((n) => files.includes(n));
  });
  return kept.join('\n\n').trimEnd() + '\n';
}

export function copyCsl({ quiet = false } = {}) {
  mkdirSync(CSL_DIR, { recursive: true });
  for (const set of SETS) {
    for (const file of set.files) {
      const from = join(ROOT, set.folder, file);
      if (!existsSync(from)) {
        throw new Error(`${from} is missing: install the Debian package ${set.pkg} (scripts/setup.sh)`);
      }
      const to = join(CSL_DIR, file);
      if (!existsSync(to) || statSync(to).mtimeMs < statSync(from).mtimeMs) copyFileSync(from, to);
    }
    const copyright = join(DOC, set.pkg, 'copyright');
    if (!existsSync(copyright)) throw new Error(`${copyright} is missing: install the Debian package ${set.pkg}`);
    writeFileSync(join(CSL_DIR, `COPYRIGHT-${set.folder}`), licenceExtract(readFileSync(copyright, 'utf8'), set.files));
  }
  if (!quiet) console.log(`CSL styles and locales copied into ${CSL_DIR}`);
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  try {
    copyCsl();
  } catch (error) {
    console.error(error instanceof Error ? error.message : error);
    process.exit(1);
  }
}

/** Vitest global set-up: the tests and benchmarks read the copied files. */
export function setup() {
  copyCsl({ quiet: true });
}
