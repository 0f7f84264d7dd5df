import { workspaceTests } from '../../vitest.shared.mjs';

export default workspaceTests({
  test: {
    environment: 'happy-dom',
    include: ['**/*.test.{ts,tsx}'],
  },
});
