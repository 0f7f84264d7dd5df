// `/read/$token`: the reading edition for anyone holding a read link, without
// an account and without opening anything local. Readers may comment on a
// passage when the link allows it, and anyone may report the content.
import { isApiError } from '@ombrail/api-client';
import { textOf, type ReadEdition, type ReadScene } from '@ombrail/core';
import { APP_NAME } from '@ombrail/i18n';
import { useFormat, useT } from '@ombrail/i18n/react';
import { Button, EmptyState, Logo, PublicCommentCard, Skeleton } from '@ombrail/ui';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import type { PublicComment } from '../../lib/collab';
import { usePublicRead } from '../../lib/hooks';
import { usePageTitle } from '../../lib/title';
import { CommentDialog, ReportDialog } from './dialogs';
import { EditionView } from './EditionView';
import { chapterAnchor, isReadEdition, scenePassage, selectionPassage, type Passage } from './edition';

/** Search engines neither index nor follow a reader's page. */
function useNoIndex(): void {
  useEffect(() => {
    const meta = document.createElement('meta');
    meta.name = 'robots';
    meta.content = 'noindex, nofollow';
    document.head.append(meta);
    return () => meta.remove();
  }, []);
}

// The shell scrolls, never the document: its bar stays in view.
const SHELL_STYLE = { height: '100dvh', overflowY: 'auto', overflowX: 'hidden' } as const;

export function PublicReadPage({ token }: { token: string }) {
  const t = useT();
  const view = usePublicRead(token);
  useNoIndex();
  const edition = view.data && isReadEdition(view.data.edition) ? view.data.edition : null;
  const unavailable = !view.isLoading && !edition && (!view.error || (isApiError(view.error) && view.error.status === 404));
  usePageTitle(unavailable ? t('public.unavailable.title') : edition?.title || t('public.docTitle'));

  if (view.isLoading) {
    return (
      <main className="om-read om-read--status" aria-busy="true" style={{ width: '100%' }}>
        <span className="om-sr" role="status">
          {t('public.loading')}
        </span>
        <div className="om-stack" style={{ width: '100%' }}>
          <Skeleton width="60%" height={32} />
          <Skeleton height={200} radius={12} />
        </div>
      </main>
    );
  }
  if (view.error && !(isApiError(view.error) && view.error.status === 404)) {
    return (
      <main className="om-read om-read--status">
        <EmptyState
          icon="cloud-off"
          headingLevel={1}
          title={t('public.error.title')}
          action={
            <Button variant="secondary" icon="refresh-cw" onClick={() => void view.refetch()}>
              {t('public.error.retry')}
            </Button>
          }
        >
          {t('public.error.body')}
        </EmptyState>
      </main>
    );
  }
  if (!edition || !view.data) {
    return (
      <main className="om-read om-read--status">
        <EmptyState icon="link" headingLevel={1} title={t('public.unavailable.title')}>
          {t('public.unavailable.body')}
        </EmptyState>
      </main>
    );
  }
  return (
    <Reading
      edition={edition}
      allowComments={view.data.allowComments}
      publishedAt={view.data.publishedAt}
      comments={view.comments}
      onComment={view.comment}
      onReport={view.report}
      onReload={() => void view.refetch()}
    />
  );
}

function Reading({ edition, allowComments, publishedAt, comments, onComment, onReport, onReload }: {
  edition: ReadEdition;
  allowComments: boolean;
  publishedAt: string;
  comments: PublicComment[] | undefined;
  onComment: Parameters<typeof CommentDialog>[0]['onSend'];
  onReport: Parameters<typeof ReportDialog>[0]['onSend'];
  onReload(): void;
}) {
  const t = useT();
  const format = useFormat();
  const main = useRef<HTMLElement>(null);
  const [selected, setSelected] = useState<Passage | null>(null);
  const [commenting, setCommenting] = useState<Passage | null>(null);
  const [reporting, setReporting] = useState(false);

  useEffect(() => {
    if (!allowComments) return undefined;
    const follow = () => setSelected(selectionPassage(document.getSelection(), main.current));
    document.addEventListener('selectionchange', follow);
    return () => document.removeEventListener('selectionchange', follow);
  }, [allowComments]);

  const hasScenes = edition.chapters.some((chapter) => chapter.scenes.length > 0);
  const published = Date.parse(publishedAt);
  const author = textOf(edition.author);
  const subtitle = textOf(edition.subtitle);
  const language = textOf(edition.language);
  const words = typeof edition.words === 'number' && Number.isFinite(edition.words) ? edition.words : 0;

  const footer = (scene: ReadScene): ReactNode => {
    const passage = scenePassage(scene);
    const open = (comments ?? []).filter((comment) => comment.status === 'open' && comment.scene_id === scene.id);
    return (
      <div className="om-read-scene-foot" style={{ flexDirection: 'column', alignItems: 'stretch', gap: 12 }}>
        {open.length > 0 && (
          <details className="om-read-comments">
            <summary>{t('public.comment.count', { count: open.length })}</summary>
            {open.map((comment) => (
              <PublicCommentCard
                key={comment.id}
                name={comment.name}
                text={comment.text}
                quote={comment.quote}
                when={format.relative(Date.parse(comment.created_at))}
                dateTime={comment.created_at}
              />
            ))}
          </details>
        )}
        {passage && (
          <div style={{ display: 'flex', justifyContent: 'center' }}>
            <Button variant="ghost" size="sm" icon="message-square-plus" onClick={() => setCommenting(passage)}>
              {t('public.comment.scene')}
            </Button>
          </div>
        )}
      </div>
    );
  };

  return (
    <div className="om-read-shell" style={SHELL_STYLE}>
      <div className="om-read-top">
        <Logo height={22} />
        <span style={{ flex: 1 }} />
        <Button variant="ghost" size="sm" icon="flag" onClick={() => setReporting(true)}>
          {t('public.report.open')}
        </Button>
      </div>
      <main ref={main} className="om-read" lang={language || undefined} style={{ overflowWrap: 'anywhere' }}>
        <header className="om-read-head">
          <h1 className="om-read-title">{edition.title}</h1>
          {subtitle !== '' && <p className="om-read-subtitle">{subtitle}</p>}
          {author !== '' && <p className="om-read-byline">{t('public.byline', { author })}</p>}
          <p className="om-small om-muted">
            {Number.isFinite(published) && t('public.published', { date: format.date(published) })}
            {Number.isFinite(published) && ' · '}
            {t('public.words', { count: words })}
          </p>
        </header>
        {edition.chapters.length > 1 && (
          <nav className="om-read-toc" aria-label={t('public.toc')}>
            <h2 className="om-h3">{t('public.toc')}</h2>
            <ol>
              {edition.chapters.map((chapter, c) => (
                <li key={c}>
                  <a href={`#${chapterAnchor(chapter.id)}`}>{textOf(chapter.title) || t('public.untitledChapter', { n: c + 1 })}</a>
                </li>
              ))}
            </ol>
          </nav>
        )}
        {hasScenes ? <EditionView edition={edition} renderSceneFooter={allowComments ? footer : undefined} /> : <p className="om-muted">{t('public.empty')}</p>}
      </main>
      <footer className="om-read-foot">{t('public.footer', { app: APP_NAME })}</footer>
      {allowComments && selected && !commenting && (
        <div className="om-read-selbar" role="region" aria-label={t('public.comment.selection')}>
          <Button size="sm" icon="message-square-plus" onMouseDown={(event) => event.preventDefault()} onClick={() => setCommenting(selected)}>
            {t('public.comment.selection')}
          </Button>
        </div>
      )}
      {commenting && <CommentDialog passage={commenting} onClose={() => setCommenting(null)} onSend={onComment} onReload={onReload} />}
      {reporting && <ReportDialog onClose={() => setReporting(false)} onSend={onReport} />}
    </div>
  );
}
