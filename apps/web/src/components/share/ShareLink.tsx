// The reading side of the share dialog: the public read link, the published
// edition, and the readers' public comments.
import { useFormat, useT } from '@ombrail/i18n/react';
import { Alert, Button, IconButton, Icon, Select, Switch, Textarea } from '@ombrail/ui';
import { useId, useState } from 'react';
import type { PublicComment } from '../../lib/collab';
import { usePublicComments, useReadLinks } from '../../lib/hooks';
import { useServices } from '../../lib/services';
import { FormAlert } from '../../lib/errors';
import { useAction } from './share-hooks';
import { activeLink, EXPIRY_CHOICES, expiryDate, isVaultRefusal, linkExpired, type ExpiryChoice } from './share-model';
import type { Say } from './ShareMembers';

const EXPIRY_KEYS: Record<ExpiryChoice, string> = { never: 'share.link.expiryNone', 7: 'share.link.expiry7', 30: 'share.link.expiry30' };

export function ReadLinkSection({ projectId, vault, onVault, say }: { projectId: string; vault: boolean; onVault(): void; say: Say }) {
  const t = useT();
  const format = useFormat();
  const { copyText } = useServices();
  const heading = useId();
  const links = useReadLinks(projectId);
  const action = useAction();
  const publishing = useAction();
  const [expiry, setExpiry] = useState<ExpiryChoice>('never');
  const [comments, setComments] = useState(true);
  // The server gives a link's full address only when it is created.
  const [fresh, setFresh] = useState<string | null>(null);
  const offered = activeLink(links.data);
  // An expired link is told as such, never as the live one: readers already get nothing from it.
  const expired = offered !== undefined && linkExpired(offered, Date.now());
  const link = expired ? undefined : offered;
  const vaultSwallow = (error: unknown) => {
    if (!isVaultRefusal(error)) return false;
    onVault();
    return true;
  };

  const toggle = async (on: boolean) => {
    if (on) {
      const created = await action.run(() => links.create({ allow_comments: comments, expires_at: expiryDate(expiry, Date.now()) }), vaultSwallow);
      if (created !== undefined) setFresh(created.url);
    } else if (link !== undefined) {
      if ((await action.run(async () => (await links.revoke(link.id), true))) === true) {
        setFresh(null);
        say(t('share.link.revoked'));
      }
    }
  };
  const allowComments = async (on: boolean) => {
    setComments(on);
    if (link !== undefined) await action.run(() => links.update(link.id, { allow_comments: on }));
  };
  const reinstate = async () => {
    if (link !== undefined && (await action.run(async () => (await links.reinstate(link.id), true))) === true) say(t('share.link.reinstated'));
  };
  const copy = async () => {
    if (fresh === null) return;
    try {
      await copyText(fresh);
      say(t('share.link.copied'));
    } catch {
      say(t('share.link.copyFailed'));
    }
  };
  const publish = async () => {
    if ((await publishing.run(async () => (await links.publish(), true), vaultSwallow)) === true) say(t('share.link.published'));
  };

  const expires = offered?.expires_at ? Date.parse(offered.expires_at) : Number.NaN;
  return (
    <section className="om-stack" style={{ gap: 12 }} aria-labelledby={heading}>
      <div className="om-srow om-srow--box">
        <span className="om-srow-ico">
          <Icon name="link" size={18} />
        </span>
        <div className="om-srow-text">
          <h3 id={heading} className="om-h4">
            {t('share.link.title')}
          </h3>
          <span className="om-small om-muted">{t('share.link.description')}</span>
        </div>
        <div className="om-srow-ctl">
          <Switch
            label={<span className="om-sr">{t('share.link.toggle')}</span>}
            checked={link !== undefined}
            disabled={vault || action.busy || links.data === undefined}
            onChange={(event) => void toggle(event.target.checked)}
          />
        </div>
      </div>
      <div className="om-row">
        <Switch
          label={t('share.link.comments')}
          checked={link !== undefined ? link.allow_comments : comments}
          disabled={vault || action.busy}
          onChange={(event) => void allowComments(event.target.checked)}
        />
        {link === undefined && (
          <Select
            size="sm"
            label={t('share.link.expiry')}
            value={expiry}
            disabled={vault}
            options={EXPIRY_CHOICES.map((value) => ({ value, label: t(EXPIRY_KEYS[value]) }))}
            onChange={(event) => {
              const value = event.target.value as ExpiryChoice;
              if (EXPIRY_CHOICES.includes(value)) setExpiry(value);
            }}
          />
        )}
      </div>
      {link !== undefined && (
        <p className="om-small om-muted">
          {t('share.link.views', { n: link.views })}
          {Number.isFinite(expires) && ` · ${t('share.link.expiresOn', { date: format.date(expires) })}`}
        </p>
      )}
      {expired && (
        <Alert
          tone="warning"
          icon="clock"
          action={
            <div>
              <Button variant="secondary" size="sm" icon="refresh-cw" disabled={vault || action.busy} onClick={() => void toggle(true)}>
                {t('share.link.renew')}
              </Button>
            </div>
          }
        >
          {t('share.link.expired')}
          <span className="om-small om-muted">
            {' '}
            {t('share.link.views', { n: offered.views })} · {t('share.link.expiredOn', { date: format.date(expires) })}
          </span>
        </Alert>
      )}
      {link?.suspended_at && (
        <Alert
          tone="warning"
          icon="flag"
          action={
            <div>
              <Button variant="secondary" size="sm" icon="refresh-cw" disabled={vault || action.busy} onClick={() => void reinstate()}>
                {t('share.link.reinstate')}
              </Button>
            </div>
          }
        >
          {t('share.link.suspended')}
        </Alert>
      )}
      {fresh !== null && (
        <>
          <Alert tone="success" icon="link">
            {t('share.link.created')}
          </Alert>
          {/* The whole address shows, wrapped, so the writer sees what they pass on. */}
          <div className="om-stack" style={{ gap: 8 }}>
            <Textarea className="om-code" rows={2} label={t('share.link.url')} value={fresh} readOnly onFocus={(event) => event.currentTarget.select()} />
            <Button variant="secondary" icon="copy" style={{ alignSelf: 'flex-start' }} onClick={() => void copy()}>
              {t('share.link.copy')}
            </Button>
          </div>
        </>
      )}
      {fresh === null && link !== undefined && <p className="om-small om-muted">{t('share.link.hidden')}</p>}
      <FormAlert message={action.error} />
      <div className="om-stack" style={{ gap: 8 }}>
        {links.edition !== undefined && (
          <p className="om-small">
            {links.edition === null
              ? t('share.link.neverPublished')
              : t('share.link.publishedOn', { when: format.relative(Date.parse(links.edition.published_at)), words: links.edition.words })}
          </p>
        )}
        <div>
          <Button variant="secondary" size="sm" icon="upload" loading={publishing.busy} disabled={vault || publishing.busy} onClick={() => void publish()}>
            {publishing.busy ? t('share.link.publishing') : t('share.link.publish')}
          </Button>
        </div>
        <p className="om-caption om-muted">{t('share.link.publishHelp')}</p>
        <FormAlert message={publishing.error} />
      </div>
    </section>
  );
}

export function PublicComments({ projectId, say }: { projectId: string; say: Say }) {
  const t = useT();
  const heading = useId();
  const comments = usePublicComments(projectId);
  const action = useAction();
  if (comments.data === undefined) return null;
  const act = async (run: () => Promise<void>, done?: string) => {
    if ((await action.run(async () => (await run(), true))) === true && done !== undefined) say(done);
  };
  return (
    <section className="om-stack" style={{ gap: 8 }} aria-labelledby={heading}>
      <h3 id={heading} className="om-h4">
        {t('share.publicComments.title')}
      </h3>
      {comments.data.length === 0 && <p className="om-small om-muted">{t('share.publicComments.empty')}</p>}
      {comments.data.map((comment) => (
        <PublicCommentItem
          key={comment.id}
          comment={comment}
          busy={action.busy}
          onStatus={(status) => void act(() => comments.setStatus(comment.id, status))}
          onDelete={() => void act(() => comments.remove(comment.id), t('share.publicComments.deleted'))}
        />
      ))}
      <FormAlert message={action.error} />
    </section>
  );
}

interface PublicCommentItemProps {
  comment: PublicComment;
  busy: boolean;
  onStatus(status: 'open' | 'resolved'): void;
  onDelete(): void;
}

function PublicCommentItem({ comment, busy, onStatus, onDelete }: PublicCommentItemProps) {
  const t = useT();
  const format = useFormat();
  const resolved = comment.status === 'resolved';
  const created = Date.parse(comment.created_at);
  return (
    <article className="om-thread">
      {comment.quote !== '' && <blockquote className="om-thread-quote">{t('share.publicComments.on', { quote: comment.quote })}</blockquote>}
      <div className="om-thread-by om-small">
        <strong>{comment.name}</strong>
        {Number.isFinite(created) && <span className="om-muted">{format.relative(created)}</span>}
        {resolved && <span className="om-muted">· {t('share.publicComments.resolved')}</span>}
      </div>
      {/* A reader's words stay text: React writes them as such. */}
      <p className="om-thread-text" style={{ whiteSpace: 'pre-wrap' }}>
        {comment.text}
      </p>
      <div className="om-thread-actions" style={{ alignItems: 'center' }}>
        <button type="button" className="om-linkbtn" disabled={busy} onClick={() => onStatus(resolved ? 'open' : 'resolved')}>
          {t(resolved ? 'share.publicComments.reopen' : 'share.publicComments.resolve')}
        </button>
        <IconButton icon="trash-2" size="sm" label={t('share.publicComments.delete', { name: comment.name })} disabled={busy} onClick={onDelete} />
      </div>
    </article>
  );
}
