// The start's plan: decided once by the page's start, handed down to the
// router and the screens, kept by no module.
export { StartProvider, useOptionalStart, useStart } from './context';
export { createStartPlan, type BrowserQuestion, type StartPlan } from './plan';
export { VIEW_KEY, isLibraryView, type EarlyShelves, type LibraryView, type ShelvesAhead, type ShelvesRead } from './shelves';
