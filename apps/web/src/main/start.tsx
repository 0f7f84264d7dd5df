import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from '../App/App';
import { PlatformProvider, webPlatform, type Platform } from '../lib/platform';

/** The origin of the account server's base address (a build setting; empty: this page's origin). */
function publicOriginOf(base: string | undefined): string {
  try {
    return new URL(base || '/', window.location.href).origin;
  } catch {
    return window.location.origin;
  }
}

/**
 * Picks the platform once, then renders the application into `container`.
 * The desktop platform's module is only part of the desktop build: the test
 * is `IS_DESKTOP` written out, which the bundler folds before it follows the
 * import, so the web build never even emits that module.
 */
export async function startApp(container: HTMLElement): Promise<Platform> {
  const platform = import.meta.env.VITE_PLATFORM === 'desktop'
    ? await (await import('../lib/platform/desktop')).createDesktopPlatform(publicOriginOf(import.meta.env.VITE_API_BASE_URL))
    : webPlatform;
  createRoot(container).render(
    <StrictMode>
      <PlatformProvider value={platform}>
        <App />
      </PlatformProvider>
    </StrictMode>,
  );
  return platform;
}
