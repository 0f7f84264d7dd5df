import { useT } from '@ombrail/i18n/react';
import { AuthLayout, Button, OptionCard, Stepper, Tooltip } from '@ombrail/ui';
import { useRouter } from '@tanstack/react-router';
import { useState } from 'react';
import { LEGAL } from '../../components/legal';
import { usePageTitle } from '../../lib/title';
import { PROJECT_TYPE_ICONS, PROJECT_TYPES } from './model';
import type { ProjectType } from '@ombrail/core';

export function OnboardingPage() {
  const t = useT();
  usePageTitle(t('library.onboarding.docTitle'));
  const router = useRouter();
  const [type, setType] = useState<ProjectType>('novel');
  return (
    <AuthLayout aside={false} termsHref={LEGAL.termsHref} privacyHref={LEGAL.privacyHref}>
      {/* The steps in the order the writer takes them: the template here, then the project's title on the form; nothing is done yet. */}
      <Stepper steps={[t('library.onboarding.steps.template'), t('library.onboarding.steps.project'), t('library.onboarding.steps.prefs')]} current={0} />
      <h1 className="om-h1">{t('library.onboarding.title')}</h1>
      <p className="om-muted">{t('library.onboarding.lead')}</p>
      <fieldset className="om-fieldset">
        <legend className="om-sr">{t('library.onboarding.legend')}</legend>
        <div className="om-onb-grid" role="radiogroup">
          {PROJECT_TYPES.map((id) => (
            <OptionCard
              key={id}
              name="template"
              value={id}
              checked={type === id}
              onChange={(checked) => checked && setType(id)}
              icon={PROJECT_TYPE_ICONS[id]}
              title={t(`library.onboarding.templates.${id}.title`)}
              description={t(`library.onboarding.templates.${id}.text`)}
            />
          ))}
        </div>
      </fieldset>
      <div className="om-row" style={{ justifyContent: 'space-between', gap: 8, flexWrap: 'wrap' }}>
        <Button variant="ghost" icon="arrow-left" onClick={() => void router.navigate({ to: '/' })}>
          {t('library.onboarding.back')}
        </Button>
        <Tooltip label={t('library.soon')}>
          <Button variant="secondary" icon="upload" disabled>
            {t('library.onboarding.importDocx')}
          </Button>
        </Tooltip>
        <Button iconRight="arrow-right" onClick={() => void router.navigate({ to: '/projects/new', search: { type } })}>
          {t('library.onboarding.continue')}
        </Button>
      </div>
    </AuthLayout>
  );
}
