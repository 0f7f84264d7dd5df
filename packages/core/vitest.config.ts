import { defineProject } from 'vitest/config';
import { MedianReporter } from './bench/medians.mjs';

export default defineProject({
  test: {
    environment: 'node',
    include: ['**/*.test.{ts,tsx}'],
    // Property runs and large trees take seconds when the whole suite shares
    // the machine with builds and browsers; 5 s cut them off under load.
    testTimeout: 30_000,
    // The citation styles and locales come from the system's CSL packages.
    globalSetup: ['./scripts/copy-csl.mjs'],
    benchmark: {
      include: ['bench/**/*.bench.ts'],
      reporters: ['default', new MedianReporter()],
    },
  },
});
