import { defineProject } from 'vitest/config';
import { MedianReporter } from './bench/medians.mjs';

export default defineProject({
  test: {
    environment: 'node',
    include: ['**/*.test.{ts,tsx}'],
    // The citation styles and locales come from the system's CSL packages.
    globalSetup: ['./scripts/copy-csl.mjs'],
    benchmark: {
      include: ['bench/**/*.bench.ts'],
      reporters: ['default', new MedianReporter()],
    },
  },
});
