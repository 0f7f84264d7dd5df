import { IS_DESKTOP } from '../lib/platform';

const env = import.meta.env;
// The site is the account server's on the desktop, the page's own on the web.
const site = IS_DESKTOP ? ((env.VITE_API_BASE_URL as string | undefined) ?? '').replace(/\/+$/, '') : '';

export const LEGAL = {
  termsHref: (env.VITE_TERMS_URL as string | undefined) || `${site}/cgu`,
  privacyHref: (env.VITE_PRIVACY_URL as string | undefined) || `${site}/confidentialite`,
} as const;
