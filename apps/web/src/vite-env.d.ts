/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** "desktop" in the desktop build, "web" otherwise (set by vite.config.ts). */
  readonly VITE_PLATFORM?: string;
  /** The application's version; empty when unset. */
  readonly VITE_APP_VERSION?: string;
  /** The account server's base address; empty: the page's own origin. */
  readonly VITE_API_BASE_URL?: string;
  /** The web build's sign-in providers, comma-separated ("google,apple" when unset). */
  readonly VITE_OAUTH_PROVIDERS?: string;
  /** The terms and privacy pages; the site's /cgu and /confidentialite when unset. */
  readonly VITE_TERMS_URL?: string;
  readonly VITE_PRIVACY_URL?: string;
}
