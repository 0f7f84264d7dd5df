import { useT } from '@ombrail/i18n/react';
import { AuthLayout } from '@ombrail/ui';
import { Link } from '@tanstack/react-router';
import { LEGAL } from '../../components/legal';
import { usePageTitle } from '../../lib/title';

/** A missing item of a project (with `projectId`), or a missing project. */
export function ProjectNotFound({ projectId }: { projectId?: string }) {
  const t = useT();
  const kind = projectId === undefined ? 'project' : 'node';
  const title = t(`project.notFound.${kind}Title`);
  usePageTitle(title);
  return (
    <AuthLayout aside={false} termsHref={LEGAL.termsHref} privacyHref={LEGAL.privacyHref}>
      <h1>{title}</h1>
      <p className="om-muted">{t(`project.notFound.${kind}Text`)}</p>
      {projectId === undefined ? (
        <Link to="/">{t('project.notFound.backToLibrary')}</Link>
      ) : (
        <Link to={'/p/$projectId'} params={{ projectId }}>
          {t('project.notFound.backToProject')}
        </Link>
      )}
    </AuthLayout>
  );
}
