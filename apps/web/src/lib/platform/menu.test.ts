import { afterEach, expect, test } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../../test/fake-bridge';
import { MENU, SHORTCUTS, acceleratorKeys, nativeMenu } from './menu';
import type { MenuCommand } from './types';

test.each([
  ['CmdOrCtrl+Shift+Enter', 'linux', ['Ctrl', 'Shift', 'Entrée']],
  ['CmdOrCtrl+Shift+Enter', 'windows', ['Ctrl', 'Shift', 'Entrée']],
  ['CmdOrCtrl+Shift+Enter', 'macos', ['⌘', '⇧', '↩']],
  ['CmdOrCtrl+,', 'linux', ['Ctrl', ',']],
  ['Alt+F1', 'macos', ['⌥', 'F1']],
] as const)('%s on %s', (accelerator, os, keys) => {
  expect(acceleratorKeys(accelerator, os, 'Entrée')).toEqual(keys);
});

test('the shortcuts are the enabled menu commands with an accelerator, in menu order', () => {
  expect(SHORTCUTS.map((s) => s.label.replace('desktop.menu.', ''))).toEqual([
    'newProject', 'newScene', 'backupNow', 'settings', 'library', 'palette', 'search', 'focus', 'help',
  ]);
});

let bridge: FakeBridge;
afterEach(() => bridge?.remove());

test('the bar is built from the menu with translated labels, and a click reaches the page', async () => {
  let rid = 0;
  bridge = installFakeBridge((cmd) => (cmd === 'plugin:menu|new' ? [++rid, `m${rid}`] : null));
  const commands: MenuCommand[] = [];
  await nativeMenu.install((key) => `«${key}»`, (command) => commands.push(command));

  const made = bridge.callsOf('plugin:menu|new').map((c) => c.args);
  expect(made).toHaveLength(MENU.length + 1);
  expect(made[0]).toMatchObject({ kind: 'Submenu', options: { text: '«desktop.menu.file»' } });
  expect((made[0]?.['options'] as { items: unknown[] }).items.slice(0, 4)).toEqual([
    { id: 'new-project', text: '«desktop.menu.newProject»', enabled: true, accelerator: 'CmdOrCtrl+Shift+N' },
    { id: 'new-scene', text: '«desktop.menu.newScene»', enabled: true, accelerator: 'CmdOrCtrl+N' },
    { item: 'Separator' },
    { id: 'export', text: '«desktop.menu.export»', enabled: false },
  ]);
  expect(made[1]).toMatchObject({ options: { items: expect.arrayContaining([{ item: 'Undo' }, { item: 'SelectAll' }]) } });
  expect(made.at(-1)).toEqual({ kind: 'Menu', options: { items: [[1, 'Submenu'], [2, 'Submenu'], [3, 'Submenu'], [4, 'Submenu']] } });
  expect(bridge.callsOf('plugin:menu|set_as_app_menu')[0]?.args).toEqual({ rid: 5 });

  bridge.emit('menu', 'open-settings');
  bridge.emit('menu', 'not-a-command');
  expect(commands).toEqual(['open-settings']);

  // Installed again (another language): one listener only.
  const again: MenuCommand[] = [];
  await nativeMenu.install((key) => key, (command) => again.push(command));
  bridge.emit('menu', 'help');
  expect([commands, again]).toEqual([['open-settings'], ['help']]);
});
