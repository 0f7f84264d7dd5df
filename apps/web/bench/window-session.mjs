// The window benchmarks run as a writer's program does: in a message-bus
// session with a keyring of its own (the start asks it for a token; without a
// bus that question fails slowly), under a virtual display.
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';

/**
 * Runs this script again inside such a session, unless it already is one:
 * answers the run's result (`spawnSync`'s), or null when this is the run.
 */
export function againInWindowSession(root, options = { stdio: 'inherit' }) {
  if (process.env.OMBRAIL_KEYRING_SESSION) return null;
  return spawnSync(
    'bash',
    [join(root, 'apps/desktop/tests/run_with_keyring.sh'), 'xvfb-run', '-a', '-s', '-noreset -screen 0 1600x1000x24', process.execPath, ...process.argv.slice(1)],
    options,
  );
}
