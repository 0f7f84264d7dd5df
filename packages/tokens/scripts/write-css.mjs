// Writes tokens.css from the token data (run after changing src/tokens.ts).
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';

const { module } = await runnerImport(fileURLToPath(new URL('../src/css.ts', import.meta.url)));
writeFileSync(fileURLToPath(new URL('../tokens.css', import.meta.url)), module.tokensCss());
