import { workspaceTests } from '../../vitest.shared.mjs';
import { MedianReporter } from './bench/medians.mjs';

export default workspaceTests({
  test: {
    include: ['**/*.test.{ts,tsx}'],
    // The citation styles and locales come from the system's CSL packages.
    globalSetup: ['./scripts/copy-csl.mjs'],
    benchmark: {
      include: ['bench/**/*.bench.ts'],
      reporters: ['default', new MedianReporter()],
    },
  },
});
