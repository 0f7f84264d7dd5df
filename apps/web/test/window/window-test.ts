// The desktop build of the application, started as the program starts it
// (what only the tests need is loaded after the first frame),
// then driven from inside the real window. It prints when its first frame is
// drawn; then the link the program was started with says what to do:
// "ombrail://open/check" reports each check as one console line
// "WINDOW <check> <json>", "ombrail://open/bench" prints "BENCH <figure>
// <value>" lines, any other link nothing more. The window then closes itself.
import { startApp } from '../../src/main/start';
import { call, createIpcDriver, type DeepLink, type Platform } from '../../src/lib/platform';

const now = () => performance.timeOrigin + performance.now();
const report = (check: string, value: unknown) => console.log(`WINDOW ${check} ${JSON.stringify(value)}`);
const outcome = <T>(promise: Promise<T>) =>
  promise.then(
    (value) => ({ ok: value }),
    (error: { name?: string; code?: string; message?: string }) => ({ error: [error.name, error.code, error.message] }),
  );

async function checks(platform: Platform): Promise<void> {
  report('platform', [platform.kind, platform.os, platform.appVersion]);
  report('rendered', document.querySelector('main')?.dataset['platform']);

  // The account database: created and migrated by the store, read back by a new one.
  const first = await platform.openStorage('window');
  await first.setSetting('window.check', { texte: 'écrit', n: 3 });
  await first.putAsset({
    id: 'a1', projectId: 'p1', kind: 'pdf', name: 'source.pdf', mime: 'application/pdf', size: 3,
    data: new Uint8Array([0, 255, 7]), uploaded: false, createdAt: 1,
  });
  first.close();
  const second = await platform.openStorage('window');
  report('setting', await second.getSetting('window.check'));
  report('asset', Array.from((await second.getAsset('a1'))?.data ?? []));
  const driver = createIpcDriver('ombrail-window');
  const { SQLITE_SCHEMA_VERSION } = await import('@ombrail/storage');
  report('user_version', (await driver.select('PRAGMA user_version'))[0]?.['user_version'] === SQLITE_SCHEMA_VERSION);
  report('sql_error', await outcome(driver.select('SELECT * FROM absent')).then((r) => 'error' in r && r.error.slice(0, 2)));
  report('refused', await outcome(call('plugin:process|exit' as never)));

  // The keyring, through the platform's secret store.
  const secrets = platform.secrets!;
  await secrets.set('window-key', 'clé secrète é');
  report('secret', await secrets.get('window-key'));
  await secrets.delete('window-key');
  report('secret_deleted', await secrets.get('window-key'));

  // The updater at the built-in address, where no server answers: no update,
  // and an install that says why.
  report('update_check', await platform.updater!.check());
  report('update_install', await outcome(platform.updater!.install()).then((r) => 'error' in r && r.error.slice(0, 2)));

  // The menu bar from the page's description; the runner presses the new
  // project's accelerator, which the page leaves to the menu.
  const chosen = new Promise<string>((resolve) => {
    void platform.menu!.install((key) => `«${key.replace('desktop.menu.', '')}»`, resolve).then(() => report('menu_installed', true));
  });
  report('menu_command', await chosen);
}

async function main(): Promise<void> {
  const platform = await startApp(document.getElementById('root')!);
  await new Promise((resolve) => requestAnimationFrame(resolve));
  console.log(`BENCH first_frame_epoch_ms ${now().toFixed(3)}`);
  const link = await new Promise<DeepLink>((resolve) => platform.onDeepLink(resolve));
  const task = link.kind === 'open' ? link.projectId : '';
  try {
    if (task === 'bench') await (await import('./bench')).runBench();
    else if (task === 'check') await checks(platform);
    report('done', true);
  } catch (error) {
    report('failed', String(error));
  }
  await call('plugin:window|destroy');
}

void main();
