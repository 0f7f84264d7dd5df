import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { expect, test } from 'vitest';
import { tokensCss } from './css';

test('tokens.css is the sheet written from the token data', () => {
  const written = readFileSync(fileURLToPath(new URL('../tokens.css', import.meta.url)), 'utf8');
  // A difference means src/tokens.ts changed without `npm run generate -w @ombrail/tokens`.
  expect(written).toBe(tokensCss());
});
