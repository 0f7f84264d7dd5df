import { useT } from '@ombrail/i18n/react';
import { Button, Icon, Logo, RuledMotif } from '@ombrail/ui';
import { Link } from '@tanstack/react-router';
import { usePageTitle } from '../lib/title';

/** The error screen of a route that needs the server while there is no network. */
export function OfflinePage({ onRetry }: { onRetry: () => void }) {
  const t = useT();
  usePageTitle(t('offline.page.title'));
  return (
    <div className="om-root om-error">
      <header className="om-error-top">
        <Logo />
      </header>
      <main className="om-error-main">
        <div className="om-error-art">
          <RuledMotif lines={5} />
          <span className="om-error-code">…</span>
        </div>
        <h1>{t('offline.page.title')}</h1>
        <p>{t('offline.page.text')}</p>
        <Link to="/" className="om-btn om-btn--primary">
          <Icon name="library" size={18} />
          {t('offline.page.library')}
        </Link>
        <Button variant="secondary" onClick={onRetry}>
          {t('offline.page.retry')}
        </Button>
      </main>
    </div>
  );
}
