export type ThemeChoice = 'system' | 'light' | 'dark';

export const THEME_KEY = 'ombrail.theme';

export function readTheme(storage: Pick<Storage, 'getItem'> | null | undefined): ThemeChoice {
  try {
    const stored = storage?.getItem(THEME_KEY);
    return stored === 'light' || stored === 'dark' ? stored : 'system';
  } catch {
    // Storage out of reach: the system’s theme.
    return 'system';
  }
}

/** The style sheet follows the system without the attribute, the choice with it. */
export function applyTheme(choice: ThemeChoice, root: HTMLElement = document.documentElement): void {
  if (choice === 'system') root.removeAttribute('data-theme');
  else root.setAttribute('data-theme', choice);
}

/** The theme after `choice` in the palette's cycle: system, light, dark, system. */
export function nextTheme(choice: ThemeChoice): ThemeChoice {
  return choice === 'system' ? 'light' : choice === 'light' ? 'dark' : 'system';
}

/** Remembers the choice on this device; following the system needs no key. A refusing storage only loses the memory. */
export function storeTheme(choice: ThemeChoice, storage?: Pick<Storage, 'setItem' | 'removeItem'> | null): void {
  try {
    storage ??= window.localStorage;
    if (choice === 'system') storage?.removeItem(THEME_KEY);
    else storage?.setItem(THEME_KEY, choice);
  } catch {
    // The theme still applies for this page's life.
  }
}

/** The choice applied to the page now, read back from the attribute `applyTheme` sets. */
export function appliedTheme(root: HTMLElement = document.documentElement): ThemeChoice {
  const attribute = root.getAttribute('data-theme');
  return attribute === 'light' || attribute === 'dark' ? attribute : 'system';
}
