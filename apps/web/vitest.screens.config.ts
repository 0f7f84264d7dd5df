import { SCREENS_SETUP, workspaceTests } from '../../vitest.shared.mjs';

// The screens (*.test.tsx): rendered by React in a document.
export default workspaceTests({
  test: {
    name: '@ombrail/web screens',
    environment: 'happy-dom',
    include: ['**/*.test.tsx'],
    setupFiles: [SCREENS_SETUP],
  },
});
