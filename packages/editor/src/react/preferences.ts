import type { CSSProperties } from 'react';

export const FONT_SIZE_MIN = 16;
export const FONT_SIZE_MAX = 24;
export const PAGE_WIDTH_MIN = 52;
export const PAGE_WIDTH_MAX = 88;

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));

/** The custom properties of the writing preferences that are given. */
export function preferenceStyle(fontFamily?: string, fontSize?: number, pageWidth?: number): CSSProperties {
  const style: Record<string, string> = {};
  if (fontFamily) style['--om-se-font'] = `"${fontFamily.replace(/["\\]/g, '')}"`;
  if (fontSize) style['--om-se-size'] = `${clamp(fontSize, FONT_SIZE_MIN, FONT_SIZE_MAX)}px`;
  if (pageWidth) style['--om-se-measure'] = String(clamp(pageWidth, PAGE_WIDTH_MIN, PAGE_WIDTH_MAX));
  return style as CSSProperties;
}
