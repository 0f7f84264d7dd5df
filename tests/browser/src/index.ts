export { CHROMIUM_PATH, CHROMIUM_FLAGS, launchChromium, type ChromiumSession } from './chromium';
export { serveStatic, type StaticServer } from './static-server';
