import { fileURLToPath } from 'node:url';
import { defineProject, mergeConfig, type UserWorkspaceConfig } from 'vitest/config';

// What every workspace's tests share. A workspace's vitest.config.ts passes
// only what is its own (which files, a DOM where its tests need one, its
// global set-up) through `workspaceTests`.
//
// The time limits stop a test that hangs; they never judge speed (the
// benchmarks do). They are set for the slowest honest case: the whole suite
// on two cores shared with builds, Chromium and the account server, where a
// test that takes one second alone can take ten.
const shared: UserWorkspaceConfig = {
  test: {
    // Node unless a workspace's tests need a document: a DOM costs every
    // test file its set-up.
    environment: 'node',
    // Child processes, not threads: tests start Chromium, Vite servers and
    // the native command host, and a crashed native call ends one worker
    // rather than the run.
    pool: 'forks',
    // Node's own Web Storage globals (on since Node 25, and without a file
    // they hold nothing) would stand in front of the document's
    // localStorage and sessionStorage in the tests that render pages.
    execArgv: ['--no-webstorage'],
    // A browser journey's step waits on Chromium, the page and the account
    // server at once: two minutes is far beyond any honest run, short of a hang.
    testTimeout: 120_000,
    // Hooks start Chromium, servers and builds, cold on a loaded machine.
    hookTimeout: 120_000,
    // Waits are hang guards too: vi.waitFor here, expect.poll below.
    setupFiles: [fileURLToPath(new URL('./vitest.waits.mts', import.meta.url))],
    expect: { poll: { timeout: 20_000 } },
  },
};

/** The set-up of screen tests (Testing Library's waits), for the workspaces whose tests render screens. */
export const SCREENS_SETUP = fileURLToPath(new URL('./vitest.screens.mts', import.meta.url));

export function workspaceTests(own: UserWorkspaceConfig): UserWorkspaceConfig {
  return defineProject(mergeConfig(shared, own));
}
