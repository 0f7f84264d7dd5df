export { CHROMIUM_PATH, CHROMIUM_FLAGS, SHARED_CHROMIUM_ENV, launchChromium, startSharedChromium, type ChromiumSession } from './chromium';
export { serveStatic, type StaticServer } from './static-server';
export { sharedBuild, sharedBuildFolder } from './shared-build';
