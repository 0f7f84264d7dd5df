import { workspaceTests } from '../../vitest.shared.mjs';

// The application's logic and journeys, in Node: a test that needs a
// document says so in its first comment (`@vitest-environment happy-dom`).
// The screens, rendered by React in a document, are vitest.screens.config.ts.
export default workspaceTests({
  test: {
    include: ['**/*.test.ts'],
    // The browser journeys build the web application once per run, not once per file.
    globalSetup: ['./test/web-build.global.ts'],
  },
});
