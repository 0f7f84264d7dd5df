import { useT } from '@ombrail/i18n/react';
import { Card, Input, Segmented, Select, Slider, Switch } from '@ombrail/ui';
import { useId, useState } from 'react';
import { ReminderControls } from '../../components/Reminder';
import { localStore } from '../../lib/browser';
import { applyTheme, readTheme, storeTheme, type ThemeChoice } from '../../lib/theme';
import { FONT_FAMILIES, type FontFamily, type WritingPreferences } from '../../lib/local';
import { usePreferences } from '../../lib/hooks';
import { LIMITS, parseBounded } from './bounds';
import { SettingsFrame } from './SettingsFrame';

const THEMES: readonly { id: ThemeChoice; icon: 'monitor' | 'sun' | 'moon' }[] = [
  { id: 'system', icon: 'monitor' },
  { id: 'light', icon: 'sun' },
  { id: 'dark', icon: 'moon' },
];

type Update = (patch: Partial<WritingPreferences>) => Promise<void>;

export function SettingsWritingPage() {
  const t = useT();
  const [preferences, update] = usePreferences();
  // Saves are not awaited; the stored preferences come back through the workspace.
  const save: Update = (patch) => update(patch).catch(() => undefined);
  const daysHint = useId();
  return (
    <SettingsFrame current="prefs" title={t('settings.writing.title')}>
      <Card title={t('settings.writing.editor')}>
        <div className="om-stack">
          <div className="om-form-grid">
            <Select
              label={t('settings.writing.font')}
              name="fontFamily"
              value={preferences.fontFamily}
              options={FONT_FAMILIES.map((font) => ({ value: font, label: t(`settings.writing.fonts.${font.replace(/ /g, '')}`) }))}
              onChange={(event) => {
                const font = event.target.value as FontFamily;
                if (FONT_FAMILIES.includes(font)) void save({ fontFamily: font });
              }}
            />
            <Slider
              label={t('settings.writing.fontSize')}
              min={LIMITS.fontSize.min}
              max={LIMITS.fontSize.max}
              unit={t('settings.writing.px').trim()}
              value={preferences.fontSize}
              onChange={(fontSize) => void save({ fontSize })}
            />
          </div>
          <Slider
            label={t('settings.writing.pageWidth')}
            min={LIMITS.pageWidth.min}
            max={LIMITS.pageWidth.max}
            unit={t('settings.writing.chars').trim()}
            value={preferences.pageWidth}
            onChange={(pageWidth) => void save({ pageWidth })}
          />
          <Switch
            label={t('settings.writing.typography')}
            description={t('settings.writing.typographyText')}
            checked={preferences.typography}
            onChange={(event) => void save({ typography: event.target.checked })}
          />
          <Switch label={t('settings.writing.spellcheck')} checked={preferences.spellcheck} onChange={(event) => void save({ spellcheck: event.target.checked })} />
        </div>
      </Card>
      <Card title={t('settings.writing.focus')}>
        <div className="om-stack">
          <Switch
            label={t('settings.writing.typewriter')}
            description={t('settings.writing.typewriterText')}
            checked={preferences.typewriter}
            onChange={(event) => void save({ typewriter: event.target.checked })}
          />
          <Switch label={t('settings.writing.dim')} checked={preferences.dimNeighbours} onChange={(event) => void save({ dimNeighbours: event.target.checked })} />
          <div className="om-form-grid">
            <NumberField name="sessionMinutes" label={t('settings.writing.session')} suffix={t('settings.writing.minutes')} stored={preferences.sessionMinutes} save={save} />
            <NumberField name="breakMinutes" label={t('settings.writing.break')} suffix={t('settings.writing.minutes')} stored={preferences.breakMinutes} save={save} />
          </div>
        </div>
      </Card>
      <Card title={t('settings.writing.goals')}>
        <div className="om-stack">
          <div className="om-form-grid">
            <NumberField name="dailyGoal" label={t('settings.writing.dailyGoal')} suffix={t('settings.writing.words')} stored={preferences.dailyGoal} save={save} allowEmpty />
            <div className="om-stack" style={{ gap: 4 }}>
              <Select
                label={t('settings.writing.days')}
                name="writingDays"
                disabled
                aria-describedby={daysHint}
                defaultValue="all"
                options={[
                  { value: 'all', label: t('settings.writing.daysAll') },
                  { value: 'weekdays', label: t('settings.writing.daysWeek') },
                  { value: 'custom', label: t('settings.writing.daysCustom') },
                ]}
              />
              <span id={daysHint} className="om-caption om-muted">
                {t('settings.writing.soon')}
              </span>
            </div>
          </div>
          <ReminderControls variant="settings" />
        </div>
      </Card>
      <Card title={t('settings.writing.appearance')}>
        <ThemeChoiceControl />
      </Card>
    </SettingsFrame>
  );
}

type NumberName = 'sessionMinutes' | 'breakMinutes' | 'dailyGoal';

/**
 * A number typed freely: every valid keystroke is saved; an invalid entry
 * stays on screen with the bounds, and nothing is saved until it is fixed.
 */
function NumberField({ name, label, suffix, stored, save, allowEmpty = false }: { name: NumberName; label: string; suffix: string; stored: number | null; save: Update; allowEmpty?: boolean }) {
  const t = useT();
  const bounds = LIMITS[name];
  const [entry, setEntry] = useState<string | null>(null);
  const invalid = entry !== null && parseBounded(entry, bounds, allowEmpty) === undefined;
  return (
    <Input
      label={label}
      name={name}
      inputMode="numeric"
      suffix={suffix}
      value={entry ?? (stored === null ? '' : String(stored))}
      error={invalid ? t('settings.writing.between', { min: bounds.min, max: bounds.max }) : undefined}
      onChange={(event) => {
        const text = event.target.value;
        setEntry(text);
        const value = parseBounded(text, bounds, allowEmpty);
        if (value !== undefined) void save({ [name]: value });
      }}
      onBlur={() => {
        if (!invalid) setEntry(null);
      }}
    />
  );
}

/** Applied at once, then remembered on this device; a refusing storage keeps it for this visit. */
function ThemeChoiceControl() {
  const t = useT();
  const [theme, setTheme] = useState<ThemeChoice>(() => readTheme(localStore()));
  return (
    <Segmented
      label={t('settings.writing.theme')}
      value={theme}
      items={THEMES.map(({ id, icon }) => ({ id, icon, label: t(`settings.writing.themes.${id}`) }))}
      onChange={(id) => {
        const choice: ThemeChoice = id === 'light' || id === 'dark' ? id : 'system';
        setTheme(choice);
        applyTheme(choice);
        storeTheme(choice, localStore());
      }}
    />
  );
}
