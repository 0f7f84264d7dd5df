import { chromium, type Browser, type BrowserContext, type LaunchOptions } from 'playwright-core';

/** Debian's own Chromium: tests never download a browser of their own. */
export const CHROMIUM_PATH = process.env.OMBRAIL_CHROMIUM ?? '/usr/bin/chromium';

/**
 * The machine's network is closed: without the background-networking flags
 * Chromium keeps opening refused connections and looking up hosts at start.
 */
export const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
] as const;

/** The longest a page's step (a click, a locator's wait) is waited for. */
const WAIT_MS = 60_000;

export interface ChromiumSession {
  browser: Browser;
  /** A fresh context with its own empty profile data and the waits above. */
  newContext(options?: Parameters<Browser['newContext']>[0]): Promise<BrowserContext>;
  close(): Promise<void>;
}

/**
 * Starts Debian's Chromium headless. The driver gives each launch a fresh,
 * empty profile folder of its own and removes it on close.
 */
export async function launchChromium(options: Pick<LaunchOptions, 'args'> = {}): Promise<ChromiumSession> {
  const browser = await chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    chromiumSandbox: false,
    args: [...CHROMIUM_FLAGS, ...(options.args ?? [])],
  });
  return {
    browser,
    newContext: async (contextOptions) => {
      const context = await browser.newContext(contextOptions);
      // Waits only guard against hangs: on two cores shared with builds and
      // other browsers, a page's first load through a Vite server that
      // compiles its modules on demand can take far longer than alone.
      context.setDefaultTimeout(WAIT_MS);
      context.setDefaultNavigationTimeout(2 * WAIT_MS);
      return context;
    },
    close: () => browser.close(),
  };
}
