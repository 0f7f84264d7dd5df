// The design tokens: one data source from which tokens.css is written.

export type Theme = 'light' | 'dark';

/** Colour and shadow tokens, by theme. Aliases refer to another token with var(). */
export const THEME_TOKENS: Readonly<Record<string, Readonly<Record<Theme, string>>>> = {
  '--bg': { light: '#f6f6f9', dark: '#111318' },
  '--surface': { light: '#fff', dark: '#181b22' },
  '--surface-sunken': { light: '#eeeff4', dark: '#14161c' },
  '--surface-raised': { light: '#fff', dark: '#20242d' },
  '--paper': { light: '#fdfcf9', dark: '#15181f' },
  '--surface-brand': { light: '#1e3a8a', dark: '#243f8f' },
  '--on-brand': { light: '#fff', dark: '#fff' },
  '--surface-ink': { light: '#14171f', dark: '#0a0c11' },
  '--on-ink': { light: '#eef0f6', dark: '#eef0f6' },
  '--on-ink-muted': { light: '#aeb4c4', dark: '#aeb4c4' },
  '--ink': { light: '#161923', dark: '#f0f2f7' },
  '--ink-muted': { light: '#4b5162', dark: '#b8bdcb' },
  '--ink-subtle': { light: '#5f6678', dark: '#9aa1b2' },
  '--line': { light: '#e2e4ec', dark: '#2b303b' },
  '--line-strong': { light: '#7b8295', dark: '#737a8c' },
  '--primary': { light: '#1e3a8a', dark: '#9db6ff' },
  '--primary-hover': { light: '#172e70', dark: '#b7c9ff' },
  '--primary-ink': { light: '#1b3480', dark: '#a9bfff' },
  '--primary-soft': { light: '#e4e9f8', dark: '#1e2a4f' },
  '--on-primary': { light: '#fff', dark: '#0b1333' },
  '--accent': { light: '#a9501f', dark: '#e0824f' },
  '--accent-ink': { light: '#8f3f12', dark: '#f0a070' },
  '--accent-soft': { light: '#fbe9de', dark: '#3a2315' },
  '--on-accent': { light: '#fff', dark: '#2a1407' },
  '--success': { light: '#157347', dark: '#4fd394' },
  '--success-soft': { light: '#e2f4ea', dark: '#10301f' },
  '--warning': { light: '#a14a07', dark: '#f5a35a' },
  '--warning-soft': { light: '#fdeedd', dark: '#36220e' },
  '--danger': { light: '#b42318', dark: '#ff8e86' },
  '--danger-soft': { light: '#fde8e6', dark: '#3a1414' },
  '--on-danger': { light: '#fff', dark: '#2a0b0b' },
  '--info': { light: '#0e6f89', dark: '#62c7df' },
  '--info-soft': { light: '#e1f1f6', dark: '#0f2a33' },
  '--focus': { light: '#161923', dark: '#f0f2f7' },
  '--overlay': { light: '#16192385', dark: '#000000ad' },
  '--highlight': { light: '#fcefb4', dark: '#4a3d12' },
  '--highlight-active': { light: '#f7dc6f', dark: '#6b5714' },
  '--diff-add': { light: '#dcf2e3', dark: '#123323' },
  '--diff-del': { light: '#fbe1df', dark: '#3d1716' },
  '--selection': { light: '#c9d5f5', dark: '#2b3e75' },
  '--status-idea': { light: '#5f6678', dark: '#9aa1b2' },
  '--status-draft': { light: '#a14a07', dark: '#f5a35a' },
  '--status-revised': { light: '#0e6f89', dark: '#62c7df' },
  '--status-final': { light: '#157347', dark: '#4fd394' },
  '--label-1': { light: '#3b5bdb', dark: '#7d97f5' },
  '--label-2': { light: '#c2255c', dark: '#f27aa2' },
  '--label-3': { light: '#2b8a3e', dark: '#69db7c' },
  '--label-4': { light: '#e67700', dark: '#ffa94d' },
  '--label-5': { light: '#7048e8', dark: '#b197fc' },
  '--label-6': { light: '#0c8599', dark: '#4dd4e6' },
  '--presence-1': { light: '#c2255c', dark: '#f783ac' },
  '--presence-2': { light: '#28823a', dark: '#69db7c' },
  '--presence-3': { light: '#7048e8', dark: '#b197fc' },
  '--star': { light: '#b7791f', dark: '#f5c451' },
  '--chart-1': { light: '#1e3a8a', dark: '#9db6ff' },
  '--chart-2': { light: '#a9501f', dark: '#e0824f' },
  '--chart-3': { light: '#157347', dark: '#4fd394' },
  '--chart-grid': { light: 'var(--line)', dark: 'var(--line)' },
  '--link': { light: 'var(--primary)', dark: 'var(--primary)' },
  // The look of `0 1px 2px #1619230f, 0 1px 3px #16192314` (dark: `0 1px 2px
  // #0006`) drawn with spread rings instead of a blur (at most 3/255 apart on a
  // pixel): the desktop's web view blurs a shadow again for the whole box at
  // each change laid out inside it (a settings card: a frame of 110 ms, 20 ms
  // with rings; the library's covers: start to the live library 1.83 -> 1.55 s).
  '--shadow-sm': {
    light: '0 1px 0 0 #1619230b, 0 1px 0 1px #1619230a, 0 1px 0 2px #16192302',
    dark: '0 1px 0 0 #0000002e, 0 1px 0 1px #0000001c, 0 1px 0 2px #00000004',
  },
  '--shadow-md': { light: '0 4px 12px #16192314, 0 2px 4px #1619230d', dark: '0 6px 16px #00000080' },
  '--shadow-lg': { light: '0 24px 48px -12px #1619233d', dark: '0 24px 48px -12px #000000b3' },
  '--shadow-page': { light: '0 1px 3px #1619230f, 0 12px 32px -8px #1619231f', dark: '0 0 0 1px #ffffff0a' },
  // --shadow-page for a page redrawn as it is read (a PDF page): the edge as
  // rings, and the wide fall-off (12 px down, 32 px of blur, 8 px in) as a
  // border image cut from a 200 px picture of it with the page's box left out.
  // A blurred shadow is blurred again whole at every page or zoom step (110 ms
  // a step in the desktop's web view); the picture costs the same at any size.
  '--shadow-page-edge': { light: '0 1px 0 0 #16192304, 0 1px 0 1px #16192303, 0 1px 0 2px #16192302', dark: '0 0 0 1px #ffffff0a' },
  '--shadow-page-image': {
    light:
      `url("data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' width='200' height='200'>` +
      `<filter id='b' filterUnits='userSpaceOnUse' x='0' y='0' width='200' height='200'><feGaussianBlur stdDeviation='16'/></filter>` +
      `<mask id='m' maskUnits='userSpaceOnUse' x='0' y='0' width='200' height='200'><rect width='200' height='200' fill='white'/><rect x='40' y='28' width='120' height='120'/></mask>` +
      `<rect mask='url(%23m)' x='48' y='48' width='104' height='104' fill='%23161923' fill-opacity='.1216' filter='url(%23b)'/></svg>")`,
    dark: 'none',
  },
};

/** Tokens that are the same in both themes, by family. */
export const SCALE_TOKENS: Readonly<Record<string, Readonly<Record<string, string>>>> = {
  spacing: {
    '--space-0-5': '2px',
    '--space-1': '4px',
    '--space-2': '8px',
    '--space-3': '12px',
    '--space-4': '16px',
    '--space-5': '20px',
    '--space-6': '24px',
    '--space-8': '32px',
    '--space-10': '40px',
    '--space-12': '48px',
    '--space-16': '64px',
  },
  radii: {
    '--radius-xs': '6px',
    '--radius-sm': '10px',
    '--radius-md': '14px',
    '--radius-lg': '20px',
    '--radius-xl': '28px',
    '--radius-pill': '999px',
  },
  layers: {
    '--z-header': '40',
    '--z-dropdown': '50',
    '--z-sheet': '60',
    '--z-modal': '70',
    '--z-toast': '80',
  },
  // Reference values only: container queries cannot read custom properties,
  // so the width rules repeat 768 and 1200 literally.
  breakpoints: {
    '--bp-md': '768px',
    '--bp-lg': '1200px',
    '--bp-xl': '1440px',
  },
  durations: {
    '--duration-fast': '.12s',
    '--duration-base': '.2s',
    '--duration-slow': '.32s',
  },
  fonts: {
    '--font-sans': 'Inter, ui-sans-serif, system-ui, -apple-system, "Segoe UI", sans-serif',
    '--font-serif': 'Literata, "Iowan Old Style", Georgia, "Times New Roman", serif',
    '--font-mono': 'ui-monospace, "SF Mono", Menlo, Consolas, monospace',
  },
};

// What the Latin subset covers, as the font files were cut.
const LATIN_RANGE =
  'U+0000-00FF, U+0131, U+0152-0153, U+02BB-02BC, U+02C6, U+02DA, U+02DC, U+0304, U+0308, U+0329, U+2000-206F, U+20AC, U+2122, U+2191, U+2193, U+2212, U+2215, U+FEFF, U+FFFD';

export interface FontFace {
  family: 'Inter' | 'Literata';
  style: 'normal' | 'italic';
  weight: string;
  /** The file, as a module path the application's bundler resolves and copies. */
  src: string;
  unicodeRange: string;
}

/** The four variable font files, upright and italic, Latin subset. */
export const FONT_FACES: readonly FontFace[] = [
  { family: 'Inter', style: 'normal', weight: '100 900', src: '@fontsource-variable/inter/files/inter-latin-wght-normal.woff2', unicodeRange: LATIN_RANGE },
  { family: 'Inter', style: 'italic', weight: '100 900', src: '@fontsource-variable/inter/files/inter-latin-wght-italic.woff2', unicodeRange: LATIN_RANGE },
  { family: 'Literata', style: 'normal', weight: '200 900', src: '@fontsource-variable/literata/files/literata-latin-wght-normal.woff2', unicodeRange: LATIN_RANGE },
  { family: 'Literata', style: 'italic', weight: '200 900', src: '@fontsource-variable/literata/files/literata-latin-wght-italic.woff2', unicodeRange: LATIN_RANGE },
];
