// Measures of the review panels beside bare React renderings of the same
// content, with the real style sheet. Each figure is one synchronous render
// and the layout that follows it.
import { useState } from 'react';
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';
import { CommentsPanel, DiffView, type CommentItem, type DiffSegment } from '../../src';
import '../../browser/page/styles.css';
import { chapterDiff, PEOPLE, threads } from './fixtures';

export type PanelKind = 'bare' | 'panel';
export type DiffKind = 'bare' | 'inline' | 'side';
export interface CommentFigures {
  first: number;
  filter: number;
  reply: number;
}

declare global {
  interface Window {
    panelsBench: {
      comments(kind: PanelKind, count: number, replies: number): CommentFigures;
      diff(kind: DiffKind, words: number): number;
    };
  }
}

/** The baseline: the same threads as plain markup, a filter state and a reply toggle. */
function BareComments({ comments }: { comments: readonly CommentItem[] }) {
  const [filter, setFilter] = useState('open');
  const shown = comments.filter((c) => (filter === 'todo' ? c.todo === true && c.resolved !== true : c.resolved !== true));
  return (
    <section>
      {['open', 'todo'].map((f) => (
        <button key={f} type="button" data-filter={f} onClick={() => setFilter(f)}>
          {f}
        </button>
      ))}
      {shown.map((c) => (
        <BareThread key={c.id} c={c} />
      ))}
    </section>
  );
}

function BareThread({ c }: { c: CommentItem }) {
  const [open, setOpen] = useState(false);
  return (
    <article>
      <blockquote>{c.quote}</blockquote>
      <p>
        <strong>{c.who}</strong> {c.when}
      </p>
      <p>{c.text}</p>
      {c.replies.map((r, i) => (
        <p key={i}>
          <strong>{r.who}</strong> {r.when} {r.text}
        </p>
      ))}
      {open && <input />}
      <button type="button" data-reply onClick={() => setOpen(true)}>
        reply
      </button>
    </article>
  );
}

function BareDiff({ blocks }: { blocks: readonly (readonly DiffSegment[])[] }) {
  return (
    <div>
      {blocks.map((segments, i) => (
        <p key={i}>{segments.map(([text]) => text).join('')}</p>
      ))}
    </div>
  );
}

/** Milliseconds of a synchronous render and the layout it forces. */
function timed(render: () => void): number {
  const start = performance.now();
  flushSync(render);
  void document.body.offsetHeight;
  return performance.now() - start;
}

function mount(width: number): { root: Root; host: HTMLElement; done: () => void } {
  const host = document.createElement('div');
  host.className = 'om-root';
  host.style.width = `${width}px`;
  document.getElementById('root')!.append(host);
  const root = createRoot(host);
  return {
    root,
    host,
    done: () => {
      root.unmount();
      host.remove();
    },
  };
}

const click = (element: Element | null) => () => (element as HTMLElement).click();

window.panelsBench = {
  comments(kind, count, replies) {
    const comments = threads(count, replies);
    const { root, host, done } = mount(360);
    const first = timed(() =>
      root.render(kind === 'bare' ? <BareComments comments={comments} /> : <CommentsPanel comments={comments} people={PEOPLE} />),
    );
    const chip = (name: string) =>
      kind === 'bare'
        ? host.querySelector(`[data-filter="${name}"]`)
        : [...host.querySelectorAll('.om-chip')].find((b) => b.textContent === name) ?? null;
    // To-dos, then back to all open threads: the mean of the two switches.
    const filter = (timed(click(chip(kind === 'bare' ? 'todo' : 'À faire'))) + timed(click(chip(kind === 'bare' ? 'open' : 'Ouverts')))) / 2;
    const replyLink =
      kind === 'bare'
        ? host.querySelector('[data-reply]')
        : [...host.querySelectorAll('.om-linkbtn')].find((b) => b.textContent === 'Répondre') ?? null;
    const reply = timed(click(replyLink));
    done();
    return { first, filter, reply };
  },
  diff(kind, words) {
    const blocks = chapterDiff(words);
    const { root, done } = mount(900);
    const ms = timed(() => root.render(kind === 'bare' ? <BareDiff blocks={blocks} /> : <DiffView blocks={blocks} mode={kind} left="v2" added={600} removed={600} />));
    done();
    return ms;
  },
};
