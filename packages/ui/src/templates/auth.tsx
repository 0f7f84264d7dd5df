import { APP_NAME } from '@ombrail/i18n';
import { useT } from '@ombrail/i18n/react';
import type { ReactNode } from 'react';
import { Logo, RuledMotif } from '../base/brand';
import { richText } from './rich';

export interface AuthLayoutProps {
  aside?: boolean;
  termsHref?: string;
  privacyHref?: string;
  children?: ReactNode;
}

/** The frame of the sign-in screens. */
export function AuthLayout({ aside = true, termsHref = '#', privacyHref = '#', children }: AuthLayoutProps) {
  const t = useT();
  return (
    <div className="om-root">
      <div className="om-auth">
        {aside && (
          <aside className="om-auth-aside om-brandzone">
            <RuledMotif lines={8} />
            <Logo tone="white" height={30} />
            <blockquote className="om-auth-quote om-serif">{t('ui.authLayout.quote')}</blockquote>
            <p>{t('ui.authLayout.pitch', { app: APP_NAME })}</p>
            <p className="om-small">{t('ui.authLayout.tagline')}</p>
          </aside>
        )}
        <main className="om-auth-main">
          <div className="om-auth-mlogo">
            <Logo height={26} />
          </div>
          <div className="om-auth-card">{children}</div>
          <p className="om-auth-legal">
            {richText(t, 'ui.authLayout.legal', {
              terms: <a href={termsHref}>{t('ui.authLayout.terms')}</a>,
              privacy: <a href={privacyHref}>{t('ui.authLayout.privacy')}</a>,
            })}
          </p>
        </main>
      </div>
    </div>
  );
}
