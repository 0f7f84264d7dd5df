import { useFormat, useT } from '@ombrail/i18n/react';
import type { ProjectRecord } from '@ombrail/storage';
import { Badge, GoalRing, Icon } from '@ombrail/ui';
import { useRef } from 'react';
import { useProject } from '../../lib/hooks';
import type { WritingToday } from '../../lib/local';
import { useRouteLink } from './links';
import { entryPath } from './model';

export interface LibraryStatsProps {
  today: WritingToday | undefined;
  resume: ProjectRecord | undefined;
  /** False before the workspace is there (the library's frame): the resume card names the project only, not its scene. */
  scenes?: boolean;
}

export function LibraryStats({ today, resume, scenes = true }: LibraryStatsProps) {
  const t = useT();
  const format = useFormat();
  const withGoal = today !== undefined && today.goal !== null;
  if (!withGoal && resume === undefined) return null;
  return (
    <div className="om-lib-stats">
      {withGoal && (
        <div className="om-lib-goal">
          <GoalRing value={today.words} goal={today.goal ?? 0} size={72} />
          <div>
            <strong>{t('library.goal.today', { n: today.words })}</strong>
            <p className="om-muted">
              {(today.goal ?? 0) - today.words > 0
                ? t('library.goal.left', { n: format.number((today.goal ?? 0) - today.words) })
                : t('library.goal.reached')}
            </p>
            {today.streak > 0 && (
              <Badge tone="accent" icon="flame">
                {t('library.goal.streak', { n: today.streak })}
              </Badge>
            )}
          </div>
        </div>
      )}
      {resume !== undefined && (scenes ? <SceneResumeCard key={resume.id} project={resume} /> : <ResumeCard key={resume.id} project={resume} />)}
    </div>
  );
}

/** The resume card with its scene's title, read from the project's structure. */
function SceneResumeCard({ project }: { project: ProjectRecord }) {
  const { structure } = useProject(project.id);
  const node = project.lastNodeId && structure ? structure.node(project.lastNodeId) : undefined;
  return <ResumeCard project={project} node={node} />;
}

function ResumeCard({ project, node }: { project: ProjectRecord; node?: { title: string } | undefined }) {
  const t = useT();
  const format = useFormat();
  const link = useRouteLink()(entryPath(project, true));
  // Opening the structure counts as a visit and moves `openedAt` to now:
  // the card keeps the moment the page first read, when the writer last worked.
  const seen = useRef(project.openedAt ?? project.updatedAt);
  const when = format.relative(seen.current);
  return (
    <div className="om-lib-continue">
      <p className="om-overline om-muted">{t('library.resume.title')}</p>
      <a className="om-lib-resume" href={link.href} onClick={link.onClick}>
        <Icon name="feather" />
        <span>
          <strong>{node && node.title !== '' ? node.title : project.title}</strong>
          <span className="om-muted">{node ? t('library.resume.meta', { project: project.title, when }) : when}</span>
        </span>
        <Icon name="arrow-right" />
      </a>
    </div>
  );
}
