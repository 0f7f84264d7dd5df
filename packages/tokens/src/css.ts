import { FONT_FACES, SCALE_TOKENS, THEME_TOKENS, type Theme } from './tokens';

const declarations = (entries: Iterable<[string, string]>, indent: string): string =>
  [...entries].map(([name, value]) => `${indent}${name}: ${value};`).join('\n');

const themeBlock = (theme: Theme, indent: string): string =>
  [
    `${indent}color-scheme: ${theme};`,
    declarations(
      Object.entries(THEME_TOKENS).map(([name, values]) => [name, values[theme]]),
      indent,
    ),
  ].join('\n');

/**
 * The tokens' style sheet. Every theme block repeats the aliases (--link,
 * --chart-grid): a var() in a custom property is resolved where it is
 * declared, so an alias set once on :root would keep the light value under
 * an element that switches to dark.
 */
export function tokensCss(): string {
  const scales = Object.values(SCALE_TOKENS).flatMap((family) => Object.entries(family));
  const faces = FONT_FACES.map((face) =>
    [
      '@font-face {',
      `  font-family: ${face.family};`,
      `  font-style: ${face.style};`,
      `  font-weight: ${face.weight};`,
      '  font-display: swap;',
      `  src: url("${face.src}") format("woff2");`,
      `  unicode-range: ${face.unicodeRange};`,
      '}',
    ].join('\n'),
  );
  return [
    '/* Written from src/tokens.ts by `npm run generate -w @ombrail/tokens`; do not edit. */',
    '',
    ':root {',
    declarations(scales, '  '),
    '}',
    '',
    ':root,',
    '[data-theme="light"] {',
    themeBlock('light', '  '),
    '}',
    '',
    '[data-theme="dark"] {',
    themeBlock('dark', '  '),
    '}',
    '',
    '@media (prefers-color-scheme: dark) {',
    '  :root:not([data-theme="light"]) {',
    themeBlock('dark', '    '),
    '  }',
    '}',
    '',
    faces.join('\n\n'),
    '',
  ].join('\n');
}
