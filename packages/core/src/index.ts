export { newId } from './ids/ids';
export { LOCAL_ORIGIN, PERSIST_ORIGIN, PRESENCE_REMOTE_ORIGIN, REMOTE_ORIGIN } from './ids/origins';
export { classifyCodePoint, countWords } from './text/wordcount';
export {
  NBSP,
  NNBSP,
  applyTypography,
  isCanadianFrench,
  typographyLocale,
  typographyRules,
} from './text/typography';
export type { TypographyLanguage, TypographyRule } from './text/typography';
