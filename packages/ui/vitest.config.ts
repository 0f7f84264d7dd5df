import { workspaceTests } from '../../vitest.shared.mjs';

export default workspaceTests({
  test: {
    name: 'ui',
    environment: 'happy-dom',
    include: ['src/**/*.test.{ts,tsx}', 'browser/**/*.test.ts'],
  },
});
