import type { CoverTone, ProjectType } from '@ombrail/core';
import { useLocale, useT } from '@ombrail/i18n/react';
import { Alert, Badge, BookCover, Button, Input, MobileTopBar, OptionCard, PageHead, Select, Tooltip } from '@ombrail/ui';
import { useRouter } from '@tanstack/react-router';
import { useRef, useState, type FormEvent } from 'react';
import { usePageTitle } from '../../lib/title';
import { useWorkspace } from '../../lib/workspace';
import { LibraryShell } from './LibraryShell';
import { useRouteLink } from './links';
import { COVER_TONES, DEFAULT_TONE, isCoverTone, isProjectType, parseWordGoal, PROJECT_TYPES, TEXT_LANGUAGES } from './model';

const TITLE_ID = 'new-project-title';
// Side by side, two fields start on one line whatever hint one of them has below.
const FIELD_PAIR = { gap: 12, alignItems: 'flex-start' } as const;
const GOAL_ID = 'new-project-goal';

/** `type` comes from the address: anything but a project type opens a novel. */
export function NewProjectPage({ type: asked }: { type?: string }) {
  const initialType: ProjectType = asked !== undefined && isProjectType(asked) ? asked : 'novel';
  const t = useT();
  const locale = useLocale();
  usePageTitle(t('library.newProject'));
  const router = useRouter();
  const workspace = useWorkspace();
  const link = useRouteLink();
  const [title, setTitle] = useState('');
  const [subtitle, setSubtitle] = useState('');
  const [type, setType] = useState<ProjectType>(initialType);
  const [language, setLanguage] = useState<string | null>(null);
  const [goal, setGoal] = useState('');
  const [deadline, setDeadline] = useState('');
  const [chosenTone, setChosenTone] = useState<CoverTone | null>(null);
  const [submitted, setSubmitted] = useState(false);
  const [failed, setFailed] = useState(false);
  const [busy, setBusy] = useState(false);
  // The busy button still takes clicks: a second submit while one runs would create a twin.
  const creating = useRef(false);

  const tone = chosenTone ?? DEFAULT_TONE[type];
  const textLanguage = language ?? locale;
  const titleError = submitted && title.trim() === '' ? t('library.newProjectPage.titleRequired') : undefined;
  const wordGoal = parseWordGoal(goal);
  const goalError = submitted && wordGoal === undefined ? t('library.newProjectPage.goalInvalid') : undefined;
  const back = link('/');

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (creating.current) return;
    setSubmitted(true);
    const badTitle = title.trim() === '';
    if (badTitle || wordGoal === undefined) {
      document.getElementById(badTitle ? TITLE_ID : GOAL_ID)?.focus();
      return;
    }
    creating.current = true;
    setBusy(true);
    setFailed(false);
    try {
      const id = await workspace.createProject({
        title: title.trim(),
        subtitle: subtitle.trim(),
        type,
        language: textLanguage,
        wordGoal,
        deadline: deadline === '' ? null : deadline,
        coverTone: tone,
      });
      await router.navigate({ to: '/p/$projectId', params: { projectId: id } });
    } catch {
      setFailed(true);
    } finally {
      creating.current = false;
      setBusy(false);
    }
  };

  return (
    <LibraryShell
      mobileTop={<MobileTopBar title={t('library.newProject')} backHref={back.href} onBack={() => void router.navigate({ to: '/' })} />}
    >
      <div className="om-wrap om-wrap--narrow">
        <PageHead title={t('library.newProject')} sub={t('library.newProjectPage.sub')} />
        <form noValidate onSubmit={(event) => void submit(event)}>
          {failed && <Alert tone="danger">{t('library.newProjectPage.failed')}</Alert>}
          <div className="om-newproj">
            <div className="om-stack">
              <Input
                id={TITLE_ID}
                label={t('library.newProjectPage.titleLabel')}
                name="title"
                required
                autoComplete="off"
                value={title}
                error={titleError}
                onChange={(event) => setTitle(event.currentTarget.value)}
              />
              <Input
                optional
                label={t('library.newProjectPage.subtitle')}
                placeholder={t('library.newProjectPage.subtitlePlaceholder')}
                value={subtitle}
                onChange={(event) => setSubtitle(event.currentTarget.value)}
              />
              <div className="om-row" style={FIELD_PAIR}>
                <Select
                  label={t('library.newProjectPage.type')}
                  value={type}
                  options={PROJECT_TYPES.map((id) => ({ value: id, label: t(`library.types.${id}`) }))}
                  onChange={(event) => isProjectType(event.currentTarget.value) && setType(event.currentTarget.value)}
                />
                <Select
                  label={t('library.newProjectPage.language')}
                  hint={t('library.newProjectPage.languageHint')}
                  value={textLanguage}
                  options={TEXT_LANGUAGES.map((code) => ({ value: code, label: t(`library.languages.${code}`) }))}
                  onChange={(event) => setLanguage(event.currentTarget.value)}
                />
              </div>
              <div className="om-row" style={FIELD_PAIR}>
                <Input
                  id={GOAL_ID}
                  optional
                  label={t('library.newProjectPage.goal')}
                  name="wordGoal"
                  inputMode="numeric"
                  suffix={t('library.newProjectPage.goalSuffix')}
                  value={goal}
                  error={goalError}
                  onChange={(event) => setGoal(event.currentTarget.value)}
                />
                <Input
                  optional
                  type="date"
                  label={t('library.newProjectPage.deadline')}
                  value={deadline}
                  onChange={(event) => setDeadline(event.currentTarget.value)}
                />
              </div>
              <fieldset className="om-fieldset">
                <legend className="om-label">{t('library.newProjectPage.storage')}</legend>
                <OptionCard
                  name="storage"
                  value="synced"
                  checked
                  onChange={() => undefined}
                  icon="cloud"
                  title={t('library.newProjectPage.synced')}
                  description={t('library.newProjectPage.syncedText')}
                />
                <OptionCard
                  name="storage"
                  value="vault"
                  checked={false}
                  onChange={() => undefined}
                  disabled
                  icon="lock"
                  title={t('library.newProjectPage.vault')}
                  badge={<Badge>{t('library.newProjectPage.vaultSoon')}</Badge>}
                  description={t('library.newProjectPage.vaultText')}
                />
              </fieldset>
            </div>
            <div className="om-newproj-preview">
              <BookCover size="lg" tone={tone} {...(title.trim() !== '' ? { title: title.trim() } : {})} />
              <Select
                size="sm"
                label={t('library.newProjectPage.tone')}
                value={tone}
                options={COVER_TONES.map((id) => ({ value: id, label: t(`library.tones.${id}`) }))}
                onChange={(event) => isCoverTone(event.currentTarget.value) && setChosenTone(event.currentTarget.value)}
              />
              <Tooltip label={t('library.soon')}>
                <Button variant="secondary" icon="image" disabled>
                  {t('library.newProjectPage.cover')}
                </Button>
              </Tooltip>
              <p className="om-muted" style={{ textAlign: 'center' }}>
                {t('library.newProjectPage.coverHint')}
              </p>
            </div>
          </div>
          <div className="om-row" style={{ justifyContent: 'flex-end', gap: 8 }}>
            <Button variant="ghost" type="button" onClick={() => void router.navigate({ to: '/' })}>
              {t('common.cancel')}
            </Button>
            <Button type="submit" icon="check" loading={busy}>
              {t('library.newProjectPage.create')}
            </Button>
          </div>
        </form>
      </div>
    </LibraryShell>
  );
}
