import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';

// One run over every workspace that has its own vitest.config.ts (where it
// picks its files and environment over the shared settings of
// vitest.shared.mts); the web application's screens have their own.
// Tests are the *.test.ts(x) files beside the code.
export default defineConfig({
  test: {
    // One file per core, and never fewer than two at once: the default keeps a
    // core for the runner, which on two cores runs the files one by one
    // although a browser journey spends most of its time waiting.
    maxWorkers: Math.max(2, availableParallelism()),
    // One Chromium for the whole run: each browser test file connects to it.
    globalSetup: ['tests/browser/src/chromium.global.ts'],
    projects: ['packages/*/vitest.config.ts', 'apps/*/vitest.config.ts', 'apps/*/vitest.screens.config.ts', 'tests/*/vitest.config.ts'],
  },
});
