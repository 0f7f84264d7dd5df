import { defineProject } from 'vitest/config';
import { MedianReporter } from './bench/medians.mjs';

export default defineProject({
  test: {
    environment: 'node',
    include: ['**/*.test.{ts,tsx}'],
    benchmark: {
      include: ['bench/**/*.bench.ts'],
      reporters: ['default', new MedianReporter()],
    },
  },
});
