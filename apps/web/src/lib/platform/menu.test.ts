// @vitest-environment happy-dom
import { afterEach, expect, test } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../../test/fake-bridge';
import { MENU, SHORTCUTS, acceleratorKeys, nativeMenu } from './menu';
import type { MenuCommand } from './types';

test.each([
  ['CmdOrCtrl+Shift+Enter', 'linux', ['Maj', 'Ctrl', 'Entrée']],
  ['CmdOrCtrl+Shift+N', 'windows', ['Maj', 'Ctrl', 'N']],
  ['CmdOrCtrl+Alt+M', 'linux', ['Ctrl', 'Alt', 'M']],
  ['CmdOrCtrl+Shift+Enter', 'macos', ['⌘', '⇧', '↩']],
  ['CmdOrCtrl+,', 'linux', ['Ctrl', ',']],
  ['Alt+F1', 'macos', ['⌥', 'F1']],
] as const)('%s on %s, in the order and words of the menus', (accelerator, os, keys) => {
  expect(acceleratorKeys(accelerator, os, { shift: 'Maj', enter: 'Entrée' })).toEqual(keys);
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
  bridge = installFakeBridge((cmd) => (cmd === 'plugin:menu|new' ? { rid: ++rid, id: `m${rid}` } : null));
  const commands: MenuCommand[] = [];
  await nativeMenu.install((key) => `«${key}»`, (command) => commands.push(command));

  const made = bridge.callsOf('plugin:menu|new').map((c) => c.args as { kind: string; options: { items: { kind: string; options: { text: string; items: unknown[] } }[] } });
  expect(made).toHaveLength(1);
  const sections = made[0]!.options.items;
  expect(made[0]!.kind).toBe('Menu');
  expect(sections.map((s) => [s.kind, s.options.text])).toEqual(
    MENU.map((section) => ['Submenu', `«${section.label}»`]),
  );
  expect(sections[0]!.options.items.slice(0, 4)).toEqual([
    { kind: 'MenuItem', options: { id: 'new-project', text: '«desktop.menu.newProject»', enabled: true, accelerator: 'CmdOrCtrl+Shift+N' } },
    { kind: 'MenuItem', options: { id: 'new-scene', text: '«desktop.menu.newScene»', enabled: true, accelerator: 'CmdOrCtrl+N' } },
    { kind: 'Predefined', options: { item: 'Separator' } },
    { kind: 'MenuItem', options: { id: 'export', text: '«desktop.menu.export»', enabled: false } },
  ]);
  expect(sections[1]!.options.items).toContainEqual({ kind: 'Predefined', options: { item: 'SelectAll' } });
  expect(bridge.callsOf('plugin:menu|set_as_app_menu')[0]?.args).toEqual({ rid: 1 });

  bridge.emit('menu', { id: 'open-settings' });
  bridge.emit('menu', { id: 'not-a-command' });
  bridge.emit('menu', 'help');
  expect(commands).toEqual(['open-settings']);

  // Installed again (another language): one listener only, the old bar released.
  const again: MenuCommand[] = [];
  await nativeMenu.install((key) => key, (command) => again.push(command));
  bridge.emit('menu', { id: 'help' });
  expect([commands, again]).toEqual([['open-settings'], ['help']]);
  expect(bridge.callsOf('plugin:resources|close').map((c) => c.args)).toEqual([{ rid: 1 }]);

  // The same labels again (the page's commands, after the first frame): the
  // window keeps its bar, and the clicks go to the new commands.
  const later: MenuCommand[] = [];
  await nativeMenu.install((key) => key, (command) => later.push(command));
  bridge.emit('menu', { id: 'search' });
  expect([again, later]).toEqual([['help'], ['search']]);
  expect([bridge.callsOf('plugin:menu|new').length, bridge.callsOf('plugin:menu|set_as_app_menu').length]).toEqual([2, 2]);
});
