import { chromium, type Browser, type BrowserContext, type BrowserServer, type LaunchOptions } from 'playwright-core';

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
  // Tests load only their own loopback pages: without a process per site, a
  // new page keeps the renderer its blank page started in instead of starting
  // another, and starting processes is much of what the browser tests cost.
  '--disable-site-isolation-trials',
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
 * Where a test run's shared Chromium listens (see `startSharedChromium`): set
 * by the run's global set-up, read by the test files it starts.
 */
export const SHARED_CHROMIUM_ENV = 'OMBRAIL_CHROMIUM_ENDPOINT';

const launchOptions = (args: readonly string[] = []): LaunchOptions => ({
  executablePath: CHROMIUM_PATH,
  headless: true,
  chromiumSandbox: false,
  args: [...CHROMIUM_FLAGS, ...args],
});

/**
 * Debian's Chromium headless, for the test files of a run to share: starting
 * the browser costs several times what a fresh context in it does, and a
 * context is as isolated from the others as a browser of its own (its own
 * empty profile, cookies and storage). Its endpoint goes to the test files
 * through the environment.
 */
export async function startSharedChromium(): Promise<{ endpoint: string; close(): Promise<void> }> {
  const server: BrowserServer = await chromium.launchServer(launchOptions());
  return { endpoint: server.wsEndpoint(), close: () => server.close() };
}

/**
 * Debian's Chromium headless: the run's shared browser when there is one and
 * no flags of its own are asked for, else a browser of its own (the driver
 * gives each launch a fresh, empty profile folder and removes it on close).
 * Closing the session closes the contexts it opened, and a browser of its own.
 */
export async function launchChromium(options: Pick<LaunchOptions, 'args'> = {}): Promise<ChromiumSession> {
  const shared = process.env[SHARED_CHROMIUM_ENV];
  const browser =
    shared && !options.args?.length ? await chromium.connect(shared) : await chromium.launch(launchOptions(options.args));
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
