// The banners and the note an open text shows about working together: the
// mode the role imposes, changes that will not leave, and who is typing.
import type { TextMode } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Alert, Button, type IconName } from '@ombrail/ui';
import { useState } from 'react';
import type { UnsentChanges } from '../../../lib/collab';
import { reportBackgroundError } from '../../../lib/local';

const MODE_ICONS: Record<Exclude<TextMode, 'direct'>, IconName> = {
  tracked: 'highlighter',
  comment: 'message-square',
  read: 'eye',
};

/** What the role lets the writer do with the text; nothing in free writing. */
export function ModeNotice({ mode }: { mode: TextMode }) {
  const t = useT();
  if (mode === 'direct') return null;
  return (
    <Alert tone="info" icon={MODE_ICONS[mode]}>
      {t(`share.mode.${mode}`)}
    </Alert>
  );
}

/** Shown while this text's local changes will not leave the device; they can be dropped for the server's text. */
export function UnsentNotice({ unsent, docName }: { unsent: UnsentChanges; docName: string }) {
  const t = useT();
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);
  if (!unsent.docNames.includes(docName)) return null;

  const discard = async () => {
    setBusy(true);
    setFailed(false);
    try {
      await unsent.discard(docName);
    } catch (error) {
      setFailed(true);
      reportBackgroundError(error);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Alert
      tone="warning"
      icon="cloud-off"
      action={
        <div>
          {failed && <p role="alert">{t('share.unsent.failed')}</p>}
          <Button variant="secondary" size="sm" loading={busy} disabled={busy} onClick={() => void discard()}>
            {t('share.unsent.discard')}
          </Button>
        </div>
      }
    >
      {t('share.unsent.text')}
    </Alert>
  );
}

/** "Léa écrit…": not announced, since the editor already announces arrivals and departures. */
export function TypingNote({ names }: { names: readonly string[] }) {
  const t = useT();
  const text =
    names.length === 0
      ? ''
      : names.length <= 2
        ? t('share.presence.typing', { names: names.join(', ') })
        : t('share.presence.typingMany', { n: names.length });
  return <span className="om-caption om-muted om-hide-md">{text}</span>;
}
