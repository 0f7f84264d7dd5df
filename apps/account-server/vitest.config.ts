import { workspaceTests } from '../../vitest.shared.mjs';

export default workspaceTests({
  test: {
    include: ['**/*.test.{ts,tsx}'],
  },
});
