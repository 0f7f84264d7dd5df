// Goals and statistics: the writing of the last 30 days, 12 weeks and 12
// months, for all projects or one, with the daily goal, the streak, each
// book's progress and the daily reminder.
import type { WritingStats } from '@ombrail/core';
import { useFormat, useT } from '@ombrail/i18n/react';
import type { ProjectRecord } from '@ombrail/storage';
import {
  AppShell,
  BarChart,
  Button,
  Card,
  GoalRing,
  LineChart,
  Meter,
  MobileTopBar,
  PageHead,
  Select,
  Skeleton,
  StatCard,
  StreakCalendar,
  isPlainClick,
} from '@ombrail/ui';
import { useRouter } from '@tanstack/react-router';
import { useMemo, type MouseEvent } from 'react';
import { ReminderControls } from '../../components/Reminder';
import { useHref, useRailNavigation, useTabNavigation } from '../../lib/navigation';
import { useWritingStats, useProjects } from '../../lib/hooks';
import { useUser } from '../../lib/session';
import { usePageTitle } from '../../lib/title';
import { dayDate, durationParts, monthDate, streakLevels } from './stats-model';

const WRITING_SETTINGS = '/settings/writing';

export function StatsPage({ projectId }: { projectId?: string }) {
  const t = useT();
  const router = useRouter();
  const user = useUser();
  const { projects: all } = useProjects();
  const projects = useMemo(() => all?.filter((record) => record.trashedAt == null), [all]);
  // An address naming no project outside the trash reads as all projects, figures included.
  const chosen = projectId === undefined ? undefined : projects?.find((record) => record.id === projectId);
  const stats = useWritingStats(projects === undefined ? projectId : chosen?.id);
  const scope = chosen ? chosen.title || t('search.untitled') : t('stats.allProjects');
  const rail = useRailNavigation(chosen?.id);
  const tabs = useTabNavigation(chosen?.id);
  usePageTitle(t('stats.title'));

  const choose = (id: string) => {
    void router.navigate({ to: '/stats', search: { project: id === '' ? undefined : id }, replace: true });
  };

  return (
    <div className="om-root">
      <AppShell
        current="stats"
        binder={false}
        sync="local"
        user={{ name: user.name }}
        {...rail}
        onTabNavigate={tabs.onNavigate}
        mobileTop={<MobileTopBar title={t('stats.title')} sub={scope} back={false} />}
      >
        <div className="om-wrap">
          <PageHead
            title={t('stats.title')}
            sub={t('stats.sub', { scope })}
            actions={
              <>
                <Select
                  size="sm"
                  aria-label={t('stats.project')}
                  value={chosen?.id ?? ''}
                  onChange={(event) => choose(event.target.value)}
                  options={[{ value: '', label: t('stats.allProjects') }, ...(projects ?? []).map((record) => ({ value: record.id, label: record.title || t('search.untitled') }))]}
                />
                <EditGoals />
              </>
            }
          />
          {stats === undefined || projects === undefined ? (
            <div className="om-stack" aria-busy="true" style={{ gap: 16 }}>
              <span className="om-sr" role="status">
                {t('stats.loading')}
              </span>
              <Skeleton height={96} />
              <Skeleton height={240} />
            </div>
          ) : (
            <StatsBody stats={stats} chosen={chosen} projects={projects} />
          )}
        </div>
      </AppShell>
    </div>
  );
}

function EditGoals() {
  const t = useT();
  const router = useRouter();
  const href = useHref();
  const onClick = (event: MouseEvent) => {
    if (!isPlainClick(event)) return;
    event.preventDefault();
    void router.navigate({ to: WRITING_SETTINGS });
  };
  return (
    <Button as="a" href={href(WRITING_SETTINGS)} onClick={onClick} variant="secondary" size="sm" icon="target">
      {t('stats.editGoals')}
    </Button>
  );
}

interface BodyProps {
  stats: WritingStats;
  chosen: ProjectRecord | undefined;
  /** The projects outside the trash, in library order. */
  projects: readonly ProjectRecord[];
}

const MOST_METERS = 4;

function StatsBody({ stats, chosen, projects }: BodyProps) {
  const t = useT();
  const format = useFormat();
  const router = useRouter();
  const href = useHref();
  const goal = stats.today.goal;
  const duration = (seconds: number) => t('stats.duration', durationParts(seconds));
  const short = (day: string) => format.shortDate(dayDate(day));
  const first = stats.last30[0];
  const last = stats.last30[stats.last30.length - 1];
  const range = first && last ? t('stats.range', { from: short(first.day), to: short(last.day) }) : '';
  const seconds30 = stats.last30.reduce((sum, day) => sum + day.seconds, 0);
  const withGoal = (record: ProjectRecord) => typeof record.wordGoal === 'number' && record.wordGoal > 0;
  const meters = chosen ? (withGoal(chosen) ? [chosen] : []) : projects.filter(withGoal).slice(0, MOST_METERS);

  const finishHint =
    stats.neededPerDay !== null
      ? t('stats.kpi.needed', { n: stats.neededPerDay })
      : chosen && withGoal(chosen)
        ? t('stats.kpi.noDeadline')
        : t('stats.kpi.noProjectGoal');

  return (
    <>
      <div className="om-kpis">
        <StatCard
          label={t('stats.kpi.today')}
          value={format.number(stats.today.words)}
          icon="feather"
          brand
          hint={goal !== null ? t('stats.kpi.todayGoal', { goal: format.number(goal) }) : t('stats.kpi.noGoal')}
        />
        <StatCard
          label={t('stats.kpi.streak')}
          value={t('stats.days', { n: stats.streak.current })}
          icon="flame"
          hint={t('stats.kpi.best', { n: stats.streak.best })}
        />
        <StatCard label={t('stats.kpi.time')} value={duration(seconds30)} icon="timer" hint={t('stats.kpi.timeToday', { time: duration(stats.today.seconds) })} />
        {chosen ? (
          <StatCard
            label={t('stats.kpi.finish')}
            value={stats.estimatedFinish ? short(stats.estimatedFinish) : '—'}
            icon="calendar"
            hint={finishHint}
          />
        ) : (
          <StatCard label={t('stats.kpi.average')} value={format.number(Math.round(stats.averagePerWritingDay))} icon="chart-line" hint={t('stats.kpi.averageHint')} />
        )}
      </div>
      <div className="om-stats-grid">
        <Card title={t('stats.goal.title')} sub={goal !== null ? t('stats.goal.sub', { goal: format.number(goal) }) : undefined} headingLevel={2}>
          {goal !== null ? (
            <div className="om-row" style={{ gap: 16 }}>
              <GoalRing value={stats.today.words} goal={goal} size={112} label={t('stats.goal.title')} />
              <p>{stats.today.words >= goal ? t('stats.goal.reached') : t('stats.goal.left', { n: goal - stats.today.words })}</p>
            </div>
          ) : (
            <p className="om-muted">{t('stats.goal.none')}</p>
          )}
        </Card>
        <Card title={t('stats.daily.title')} sub={range} headingLevel={2}>
          <BarChart
            labels={stats.last30.map((day) => format.date(dayDate(day.day), { day: 'numeric' }))}
            data={stats.last30.map((day) => day.words)}
            goal={goal ?? undefined}
            title={t('stats.daily.chart', { range })}
          />
        </Card>
        <Card title={t('stats.streak.title')} sub={t('stats.streak.sub')} headingLevel={2}>
          {/* Five weeks fill the card's width with cells too big to read as a calendar. */}
          <div style={{ maxWidth: 220 }}>
            <StreakCalendar weeks={5} days={streakLevels(stats.last30, goal)} streak={stats.streak.current} />
          </div>
        </Card>
        <Card title={t('stats.weekly.title')} sub={t('stats.weekly.sub')} headingLevel={2}>
          <BarChart labels={stats.weeks.map((week) => short(week.week))} data={stats.weeks.map((week) => week.words)} title={t('stats.weekly.chart')} />
        </Card>
        <Card title={t('stats.monthly.title')} sub={t('stats.monthly.sub')} headingLevel={2}>
          <LineChart
            labels={stats.months.map((month) => format.date(monthDate(month.month), { month: 'short' }))}
            series={[{ name: t('stats.monthly.series'), data: stats.months.map((month) => month.words) }]}
            title={t('stats.monthly.chart')}
          />
        </Card>
        <Card title={t('stats.progress.title')} headingLevel={2}>
          {meters.length === 0 ? (
            <p className="om-muted">{t('stats.progress.none')}</p>
          ) : (
            <div className="om-stack" style={{ gap: 12 }}>
              {meters.map((record) => (
                <Meter
                  key={record.id}
                  label={record.title || t('search.untitled')}
                  value={record.words}
                  max={record.wordGoal ?? 0}
                  tone="accent"
                  display={t('stats.progress.value', { words: format.number(record.words), goal: format.number(record.wordGoal ?? 0) })}
                />
              ))}
            </div>
          )}
          {chosen?.deadline && <p className="om-caption om-muted">{t('stats.progress.deadline', { date: format.date(dayDate(chosen.deadline)) })}</p>}
        </Card>
        <Card title={t('stats.reminder.title')} headingLevel={2}>
          <ReminderControls
            variant="summary"
            settingsHref={href(WRITING_SETTINGS)}
            onOpenSettings={() => void router.navigate({ to: WRITING_SETTINGS })}
          />
        </Card>
      </div>
    </>
  );
}
