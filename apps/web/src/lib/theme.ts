export type ThemeChoice = 'system' | 'light' | 'dark';

export const THEME_KEY = 'ombrail.theme';

export function readTheme(storage: Pick<Storage, 'getItem'> | null | undefined): ThemeChoice {
  try {
    const stored = storage?.getItem(THEME_KEY);
    return stored === 'light' || stored === 'dark' ? stored : 'system';
  } catch {
    return 'system';
  }
}

/** The style sheet follows the system without the attribute, the choice with it. */
export function applyTheme(choice: ThemeChoice, root: HTMLElement = document.documentElement): void {
  if (choice === 'system') root.removeAttribute('data-theme');
  else root.setAttribute('data-theme', choice);
}
