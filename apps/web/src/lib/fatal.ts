import { createTranslator, type Locale } from '@ombrail/i18n';

export interface FatalText {
  title: string;
  body: string;
  reload: string;
}

const BUILT_IN: FatalText = {
  title: 'L’application n’a pas pu démarrer.',
  body: 'Vérifiez votre connexion puis relancez l’application. Vos données locales n’ont pas été modifiées.',
  reload: 'Recharger',
};

/** The fatal screen's texts; the built-in French ones when the catalogue cannot give them. */
export function fatalText(locale: Locale): FatalText {
  try {
    const { t, has } = createTranslator(locale);
    const keys = ['desktop.fatal.title', 'desktop.fatal.body', 'desktop.fatal.reload'];
    if (!keys.every(has)) return BUILT_IN;
    return { title: t(keys[0]!), body: t(keys[1]!), reload: t(keys[2]!) };
  } catch {
    // The catalogue itself failed: the built-in texts still explain.
    return BUILT_IN;
  }
}

/** Built without the component framework or the style sheet: either may be what failed. */
export function renderFatal(root: HTMLElement, text: FatalText, reload: () => void): void {
  const main = document.createElement('main');
  main.setAttribute('role', 'alert');
  main.style.cssText =
    'max-width:32rem;margin:15vh auto 0;padding:0 16px;font-family:system-ui,-apple-system,"Segoe UI",Roboto,sans-serif';
  const heading = document.createElement('h1');
  heading.style.fontSize = '1.25rem';
  heading.textContent = text.title;
  const paragraph = document.createElement('p');
  paragraph.textContent = text.body;
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = text.reload;
  button.addEventListener('click', () => reload());
  main.append(heading, paragraph, button);
  root.replaceChildren(main);
}
