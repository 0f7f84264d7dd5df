// The ground under every other folder of `lib`: what the page knows of its
// browser (on line, shown, idle, its media queries, its local storage, the
// question asked before leaving it). How a failed server call is read
// (`statusOf`, `isNetworkError`) lives in `@ombrail/core`.
export { IDLE_FALLBACK_MS, IDLE_TIMEOUT_MS, SLICE_MS, idleWait, slicer, whenIdle } from './idle';
export { isOnline, subscribeOnline, useOnline } from './online';
export { askBeforeLeaving } from './leave';
export { afterPaint } from './paint';
export { warmRendering } from './warm';
export { useMediaQuery } from './media';
export { localStore } from './storage';
export { pageVisible, subscribeVisibility } from './visibility';
