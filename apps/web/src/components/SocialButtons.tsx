import type { OAuthProvider } from '@ombrail/api-client';
import { useT } from '@ombrail/i18n/react';
import { Button, Divider, type IconName } from '@ombrail/ui';
import { useServices } from '../lib/services';

const ICONS: Record<OAuthProvider, IconName> = { google: 'globe', apple: 'smartphone' };

export function SocialButtons({ divider }: { divider: string }) {
  const t = useT();
  const { api, oauthProviders, navigateExternal } = useServices();
  if (oauthProviders.length === 0) return null;
  return (
    <>
      {oauthProviders.map((provider) => (
        <Button
          key={provider}
          variant="secondary"
          size="lg"
          block
          icon={ICONS[provider]}
          onClick={() => navigateExternal(api.oauthRedirectUrl(provider))}
        >
          {t(`auth.social.${provider}`)}
        </Button>
      ))}
      <Divider>{divider}</Divider>
    </>
  );
}
