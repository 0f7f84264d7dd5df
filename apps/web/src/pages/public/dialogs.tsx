// The reader's two forms: a comment on a passage, and a report of the content.
// Both carry a field people never see; a robot that fills it is shown a
// success and nothing leaves the page.
import { useT } from '@ombrail/i18n/react';
import { Alert, Button, Input, Modal, Radio, Textarea } from '@ombrail/ui';
import { useId, useState, type ReactNode } from 'react';
import type { PublicCommentInput, ReportInput } from '../../lib/collab';
import { useFormErrors } from '../../lib/errors';
import { LIMITS, REPORT_REASONS, isStaleEdition, type Passage, type ReportReason } from './edition';

function Honeypot({ value, onChange }: { value: string; onChange(value: string): void }) {
  const id = useId();
  return (
    <div className="om-hp" aria-hidden="true">
      <label htmlFor={id}>website</label>
      <input id={id} type="text" name="website" tabIndex={-1} autoComplete="off" value={value} onChange={(event) => onChange(event.target.value)} />
    </div>
  );
}

function Sent({ title, text, onClose }: { title: string; text: string; onClose(): void }) {
  const t = useT();
  return (
    <Modal title={title} onClose={onClose} actions={<Button onClick={onClose}>{t('common.close')}</Button>}>
      <Alert tone="success">{text}</Alert>
    </Modal>
  );
}

/**
 * What both forms do with their answer: one send at a time, the failure to
 * show, the success in place of the form, and a filled trap taken for a
 * success with nothing sent.
 */
function useReaderSend<Input>(onSend: (input: Input) => Promise<void>) {
  const [trap, setTrap] = useState('');
  const [busy, setBusy] = useState(false);
  const [sent, setSent] = useState(false);
  const [failure, setFailure] = useState<unknown>(null);
  const message = useFormErrors(failure).message;
  const send = async (input: Input) => {
    if (trap !== '') {
      setSent(true);
      return;
    }
    setBusy(true);
    setFailure(null);
    try {
      await onSend(input);
      setSent(true);
    } catch (error) {
      setFailure(error);
    } finally {
      setBusy(false);
    }
  };
  return { trap, setTrap, busy, sent, failure, message, send };
}

/** The dialog around a reader's form: cancel and send, the form's fields, the trap last. */
function ReaderFormDialog({ id, title, submitLabel, danger = false, reader, onClose, onSubmit, children }: {
  id: string;
  title: string;
  submitLabel: string;
  danger?: boolean;
  reader: { busy: boolean; trap: string; setTrap(value: string): void };
  onClose(): void;
  /** Called unless a send is under way: checks the fields and sends. */
  onSubmit(): void;
  children: ReactNode;
}) {
  const t = useT();
  return (
    <Modal
      title={title}
      onClose={onClose}
      actions={
        <>
          <Button variant="ghost" onClick={onClose}>
            {t('public.cancel')}
          </Button>
          <Button type="submit" form={id} variant={danger ? 'danger' : 'primary'} loading={reader.busy} disabled={reader.busy}>
            {submitLabel}
          </Button>
        </>
      }
    >
      <form
        id={id}
        noValidate
        className="om-stack"
        onSubmit={(event) => {
          event.preventDefault();
          if (!reader.busy) onSubmit();
        }}
      >
        {children}
        <Honeypot value={reader.trap} onChange={reader.setTrap} />
      </form>
    </Modal>
  );
}

export function CommentDialog({ passage, onClose, onSend, onReload }: {
  passage: Passage;
  onClose(): void;
  onSend(input: PublicCommentInput): Promise<void>;
  onReload?(): void;
}) {
  const t = useT();
  const [name, setName] = useState('');
  const [text, setText] = useState('');
  const [missing, setMissing] = useState<{ name?: boolean; text?: boolean }>({});
  const reader = useReaderSend(onSend);
  const { failure, message } = reader;

  if (reader.sent) return <Sent title={t('public.comment.title')} text={t('public.comment.sent')} onClose={onClose} />;

  const submit = () => {
    const input = { name: name.trim(), text: text.trim() };
    const empty = { name: input.name === '', text: input.text === '' };
    setMissing(empty);
    if (empty.name || empty.text) return;
    void reader.send({ ...input, sceneId: passage.sceneId, blockIndex: passage.blockIndex, quote: passage.quote });
  };

  return (
    <ReaderFormDialog
      id="public-comment"
      title={t('public.comment.title')}
      submitLabel={t('public.comment.submit')}
      reader={reader}
      onClose={onClose}
      onSubmit={submit}
    >
      <figure className="om-read-passage" style={{ margin: 0, padding: '8px 12px', borderRadius: 8 }}>
        <figcaption className="om-small om-muted">{t('public.comment.passage')}</figcaption>
        <blockquote style={{ margin: 0, overflowWrap: 'anywhere' }}>{passage.quote}</blockquote>
      </figure>
      {failure !== null &&
        (isStaleEdition(failure) ? (
          <Alert
            tone="warning"
            icon="refresh-cw"
            action={
              onReload && (
                <Button
                  variant="secondary"
                  size="sm"
                  onClick={() => {
                    onReload();
                    onClose();
                  }}
                >
                  {t('public.comment.reload')}
                </Button>
              )
            }
          >
            {t('public.comment.stale')}
          </Alert>
        ) : (
          message && <Alert tone="danger">{message}</Alert>
        ))}
      <Input
        label={t('public.comment.name')}
        name="name"
        maxLength={LIMITS.name}
        autoComplete="nickname"
        required
        value={name}
        onChange={(event) => setName(event.target.value)}
        error={missing.name ? t('public.required') : undefined}
      />
      <Textarea
        label={t('public.comment.text')}
        hint={t('public.comment.hint')}
        name="text"
        max={LIMITS.text}
        serif
        required
        value={text}
        onChange={(event) => setText(event.target.value)}
        error={missing.text ? t('public.required') : undefined}
      />
    </ReaderFormDialog>
  );
}

export function ReportDialog({ onClose, onSend }: { onClose(): void; onSend(input: ReportInput): Promise<void> }) {
  const t = useT();
  const legend = useId();
  const [reason, setReason] = useState<ReportReason | null>(null);
  const [details, setDetails] = useState('');
  const [email, setEmail] = useState('');
  const [noReason, setNoReason] = useState(false);
  const reader = useReaderSend(onSend);
  const { message } = reader;

  if (reader.sent) return <Sent title={t('public.report.title')} text={t('public.report.sent')} onClose={onClose} />;

  const submit = () => {
    if (reason === null) {
      setNoReason(true);
      return;
    }
    const input: ReportInput = { reason };
    if (details.trim() !== '') input.details = details.trim();
    if (email.trim() !== '') input.email = email.trim();
    void reader.send(input);
  };

  return (
    <ReaderFormDialog
      id="public-report"
      title={t('public.report.title')}
      submitLabel={t('public.report.submit')}
      danger
      reader={reader}
      onClose={onClose}
      onSubmit={submit}
    >
      <p className="om-muted">{t('public.report.intro')}</p>
      {message && <Alert tone="danger">{message}</Alert>}
      <fieldset className="om-stack" style={{ gap: 6, border: 0, margin: 0, padding: 0 }} aria-describedby={noReason ? `${legend}-err` : undefined}>
        <legend className="om-label">{t('public.report.reason')}</legend>
        {REPORT_REASONS.map((id) => (
          <Radio
            key={id}
            name="reason"
            value={id}
            checked={reason === id}
            onChange={() => {
              setReason(id);
              setNoReason(false);
            }}
            label={t(`public.report.reasons.${id}`)}
          />
        ))}
        {noReason && (
          <p className="om-error-msg" id={`${legend}-err`} role="alert">
            {t('public.report.reasonRequired')}
          </p>
        )}
      </fieldset>
      <Textarea label={t('public.report.details')} optional name="details" max={LIMITS.details} value={details} onChange={(event) => setDetails(event.target.value)} />
      <Input
        label={t('public.report.email')}
        optional
        hint={t('public.report.emailHint')}
        type="email"
        name="email"
        autoComplete="email"
        value={email}
        onChange={(event) => setEmail(event.target.value)}
      />
    </ReaderFormDialog>
  );
}
