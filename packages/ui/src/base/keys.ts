import { useT } from '@ombrail/i18n/react';
import { useCallback } from 'react';

/** The system whose notation names the keys: a Mac's symbols, or names everywhere else. */
export type KeysOs = 'macos' | 'windows' | 'linux' | 'web';

/** The names of the keys a language writes its own way. */
export interface KeyNames {
  shift: string;
  enter: string;
}

const MAC_KEYS: Record<string, string> = { CmdOrCtrl: '⌘', Shift: '⇧', Alt: '⌥', Enter: '↩' };
// The order in which this desktop's menus write modifiers (« Maj+Ctrl+N »).
const MODIFIER_ORDER = ['Shift', 'CmdOrCtrl', 'Ctrl', 'Alt'];

/**
 * The keys of an accelerator ("CmdOrCtrl+Shift+N") as the writer's system
 * shows them: a Mac's symbols as written; elsewhere the modifiers in the
 * menus' order, in the interface's language, then the key.
 */
export function acceleratorKeys(accelerator: string, os: KeysOs, names: KeyNames = { shift: 'Shift', enter: 'Enter' }): string[] {
  const parts = accelerator.split('+');
  if (os === 'macos') return parts.map((part) => MAC_KEYS[part] ?? part);
  const rank = (part: string) => {
    const index = MODIFIER_ORDER.indexOf(part);
    return index < 0 ? MODIFIER_ORDER.length : index;
  };
  return [...parts]
    .sort((a, b) => rank(a) - rank(b))
    .map((part) => (part === 'CmdOrCtrl' ? 'Ctrl' : part === 'Shift' ? names.shift : part === 'Enter' ? names.enter : part));
}

/** The system of the page: a Mac's browser, or names everywhere else. */
export function pageKeysOs(): KeysOs {
  return typeof navigator !== 'undefined' && /\bMac/.test(navigator.userAgent) ? 'macos' : 'web';
}

/** The catalogue's names for the keys a language writes its own way. */
export function useKeyNames(): KeyNames {
  const t = useT();
  return { shift: t('ui.keys.shift'), enter: t('ui.keys.enter') };
}

/** An accelerator as one label (« Maj+Ctrl+N »), as the menus write it. */
export function useShortcutLabel(os: KeysOs = pageKeysOs()): (accelerator: string) => string {
  const t = useT();
  return useCallback(
    (accelerator: string) =>
      acceleratorKeys(accelerator, os, { shift: t('ui.keys.shift'), enter: t('ui.keys.enter') }).join(os === 'macos' ? '' : '+'),
    [os, t],
  );
}
