import { APP_NAME } from '@ombrail/i18n';
import { useT } from '@ombrail/i18n/react';
import { Alert, Button, Input, Switch } from '@ombrail/ui';
import { useEffect, useState, type MouseEvent } from 'react';
import {
  REMINDER_LATE_MS,
  isValidTime,
  msUntil,
  notificationState,
  requestNotifications,
  saveReminder,
  useReminder,
  type NotificationState,
} from './reminder';

/** Shows the daily writing reminder while a signed-in page is open; renders nothing. */
export function ReminderScheduler() {
  const t = useT();
  const { enabled, time } = useReminder();
  useEffect(() => {
    if (!enabled || notificationState() !== 'granted') return;
    let timer: ReturnType<typeof setTimeout>;
    const schedule = () => {
      const wait = msUntil(time);
      const dueAt = Date.now() + wait;
      timer = setTimeout(() => {
        // A computer waking from sleep long after the time gets no stale reminder.
        if (Date.now() - dueAt < REMINDER_LATE_MS) {
          try {
            new Notification(t('settings.writing.reminderTitle', { app: APP_NAME }), {
              body: t('settings.writing.reminderBody'),
              tag: 'ombrail-reminder',
            });
          } catch {
            // A refusal to show it is not an error of the page.
          }
        }
        schedule();
      }, wait);
    };
    schedule();
    return () => clearTimeout(timer);
  }, [enabled, time, t]);
  return null;
}

export interface ReminderControlsProps {
  variant: 'settings' | 'summary';
  settingsHref?: string;
  onOpenSettings?: () => void;
}

export function ReminderControls({ variant, settingsHref, onOpenSettings }: ReminderControlsProps) {
  const t = useT();
  const reminder = useReminder();
  const [permission, setPermission] = useState<NotificationState>(notificationState);
  const [typed, setTyped] = useState(reminder.time);
  const supported = permission !== 'unsupported';
  const active = reminder.enabled && permission === 'granted';

  const turn = async (on: boolean) => {
    if (!on) {
      saveReminder({ enabled: false });
      return;
    }
    const answer = await requestNotifications();
    setPermission(answer);
    saveReminder({ enabled: answer === 'granted' });
  };

  const alerts = (
    <>
      {permission === 'denied' && (
        <Alert tone="warning" icon="bell">
          {t('settings.writing.reminderDenied')}
        </Alert>
      )}
      {!supported && <Alert tone="info">{t('settings.writing.reminderUnsupported')}</Alert>}
      <p className="om-caption om-muted">{t('settings.writing.reminderLater')}</p>
    </>
  );

  if (variant === 'summary') {
    const follow = (event: MouseEvent) => {
      if (!onOpenSettings) return;
      event.preventDefault();
      onOpenSettings();
    };
    return (
      <div>
        <p>{t(active ? 'settings.writing.reminderOn' : 'settings.writing.reminderOff', { time: reminder.time })}</p>
        {!active && supported && permission !== 'denied' && (
          <Button size="sm" icon="bell" onClick={() => void turn(true)}>
            {t('settings.writing.reminderEnable')}
          </Button>
        )}
        <a className="om-small" href={settingsHref} onClick={follow}>
          {t('settings.writing.reminderChange')}
        </a>
        {alerts}
      </div>
    );
  }

  return (
    <div>
      <Switch
        label={t('settings.writing.reminderSwitch')}
        description={t('settings.writing.reminderText')}
        checked={active}
        disabled={!supported}
        onChange={(event) => void turn(event.currentTarget.checked)}
      />
      <Input
        id="om-reminder-time"
        type="time"
        label={t('settings.writing.reminderTime')}
        value={typed}
        disabled={!supported}
        error={isValidTime(typed) ? undefined : t('settings.writing.reminderTimeInvalid')}
        onChange={(event) => {
          const value = event.currentTarget.value;
          setTyped(value);
          if (isValidTime(value)) saveReminder({ time: value });
        }}
      />
      {alerts}
    </div>
  );
}
