// The run's one Chromium, shared by every test file that asks for a browser
// (see `startSharedChromium`); each file still opens contexts of its own.
import { SHARED_CHROMIUM_ENV, startSharedChromium } from './chromium';

export async function setup(): Promise<() => Promise<void>> {
  const shared = await startSharedChromium();
  // The test files' processes are started after this, with this environment.
  process.env[SHARED_CHROMIUM_ENV] = shared.endpoint;
  return async () => {
    delete process.env[SHARED_CHROMIUM_ENV];
    await shared.close();
  };
}
