import type { MenuEventPayload, MenuItemDescription } from '../../../../desktop/bridge/bridge';
import { CodedError } from '@ombrail/core';
import { call, listen } from './ipc';
import type { DesktopOs, MenuCommand, MenuEntry, MenuSection, NativeMenu, Shortcut } from './types';

const key = (name: string) => `desktop.menu.${name}`;
const command = (name: string, cmd: MenuCommand, accelerator?: string, enabled?: boolean): MenuEntry => ({
  type: 'command',
  command: cmd,
  label: key(name),
  ...(accelerator === undefined ? {} : { accelerator }),
  ...(enabled === undefined ? {} : { enabled }),
});
const separator: MenuEntry = { type: 'separator' };

/** The menu bar, in order; accelerators in the shell's notation. */
export const MENU: readonly MenuSection[] = [
  {
    label: key('file'),
    items: [
      command('newProject', 'new-project', 'CmdOrCtrl+Shift+N'),
      command('newScene', 'new-scene', 'CmdOrCtrl+N'),
      separator,
      command('export', 'export', undefined, false),
      command('backupNow', 'backup-now', 'CmdOrCtrl+Shift+S'),
      separator,
      command('settings', 'open-settings', 'CmdOrCtrl+,'),
      separator,
      { type: 'native', item: 'Quit' },
    ],
  },
  {
    label: key('edit'),
    items: [
      { type: 'native', item: 'Undo' },
      { type: 'native', item: 'Redo' },
      separator,
      { type: 'native', item: 'Cut' },
      { type: 'native', item: 'Copy' },
      { type: 'native', item: 'Paste' },
      { type: 'native', item: 'SelectAll' },
    ],
  },
  {
    label: key('view'),
    items: [
      command('library', 'open-library', 'CmdOrCtrl+Shift+O'),
      command('palette', 'command-palette', 'CmdOrCtrl+K'),
      command('search', 'search', 'CmdOrCtrl+Shift+F'),
      command('focus', 'focus-mode', 'CmdOrCtrl+Shift+Enter'),
    ],
  },
  {
    label: key('helpMenu'),
    items: [command('checkUpdates', 'check-updates'), command('help', 'help', 'F1')],
  },
];

/** The keyboard shortcuts the menu offers: enabled command entries with an accelerator. */
export const SHORTCUTS: readonly Shortcut[] = MENU.flatMap((section) =>
  section.items.flatMap((entry) =>
    entry.type === 'command' && entry.accelerator !== undefined && entry.enabled !== false
      ? [{ label: entry.label, accelerator: entry.accelerator }]
      : [],
  ),
);

// The keys' names are the design system's, shared with the editor's tooltips.
export { acceleratorKeys } from '@ombrail/ui';

function itemDescription(entry: MenuEntry, labels: (key: string) => string): MenuItemDescription {
  switch (entry.type) {
    case 'command':
      return {
        kind: 'MenuItem',
        options: {
          id: entry.command,
          text: labels(entry.label),
          enabled: entry.enabled !== false,
          ...(entry.accelerator === undefined ? {} : { accelerator: entry.accelerator }),
        },
      };
    case 'native':
      return { kind: 'Predefined', options: { item: entry.item } };
    case 'separator':
      return { kind: 'Predefined', options: { item: 'Separator' } };
  }
}

/** The whole bar as one description, labels translated. */
function barDescription(labels: (key: string) => string): MenuItemDescription {
  return {
    kind: 'Menu',
    options: {
      items: MENU.map((section) => ({
        kind: 'Submenu',
        options: { text: labels(section.label), items: section.items.map((entry) => itemDescription(entry, labels)) },
      })),
    },
  };
}

const menuCommands = new Set<string>(
  MENU.flatMap((section) => section.items.flatMap((entry) => (entry.type === 'command' ? [entry.command] : []))),
);

const resourceId = (answer: unknown): number => {
  const rid = (answer as { rid?: unknown } | null)?.rid;
  if (typeof rid !== 'number') throw new CodedError('unexpected_answer', 'Menu : réponse inattendue');
  return rid;
};

/** Where the bar's clicks go: the last install's handler, through one listener for the page's life. */
let onMenuCommand: (command: MenuCommand) => void = () => undefined;
let listening: Promise<unknown> | null = null;
/** The bar the window shows (its description and resource), once set. */
let installed: { text: string; done: Promise<number> } | null = null;

function listenOnce(): Promise<unknown> {
  listening ??= listen<MenuEventPayload | null>('menu', (payload) => {
    const id = payload?.id;
    if (typeof id === 'string' && menuCommands.has(id)) onMenuCommand(id as MenuCommand);
  }).catch((error: unknown) => {
    listening = null;
    throw error;
  });
  return listening;
}

/**
 * The native menu bar built from `MENU`, with translated labels. Installing
 * again with other labels (a change of language) replaces the bar; with the
 * same labels (the page's commands arriving after the first frame) it only
 * changes where the clicks go, so the window does not build its bar twice.
 */
export const nativeMenu: NativeMenu = {
  async install(labels, onCommand) {
    onMenuCommand = onCommand;
    const description = barDescription(labels);
    const text = JSON.stringify(description);
    if (installed?.text === text) {
      await installed.done;
      return;
    }
    const previous = installed;
    const done = (async () => {
      const [bar] = await Promise.all([call('plugin:menu|new', description).then(resourceId), listenOnce()]);
      // A bar still being set up is replaced only once it is set.
      const replaced = await previous?.done.catch(() => null);
      await call('plugin:menu|set_as_app_menu', { rid: bar });
      // The old bar is no longer shown: failing to free it costs a little memory only.
      if (replaced != null) await call('plugin:resources|close', { rid: replaced }).catch(() => undefined);
      return bar;
    })();
    installed = { text, done };
    done.catch(() => {
      if (installed?.done === done) installed = previous;
    });
    await done;
  },
};
