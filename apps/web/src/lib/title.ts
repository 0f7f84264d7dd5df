import { APP_NAME } from '@ombrail/i18n';
import { useT } from '@ombrail/i18n/react';
import { useEffect } from 'react';

/** "Connexion — Ombrail", again whenever the language changes. */
export function usePageTitle(page: string): void {
  const t = useT();
  useEffect(() => {
    document.title = t('app.pageTitle', { page, app: APP_NAME });
  }, [t, page]);
}
