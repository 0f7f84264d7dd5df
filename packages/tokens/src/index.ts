export { FONT_FACES, SCALE_TOKENS, THEME_TOKENS, type FontFace, type Theme } from './tokens';
export { tokensCss } from './css';
