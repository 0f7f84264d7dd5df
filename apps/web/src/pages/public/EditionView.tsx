// The edition drawn as text nodes only: nothing in it is ever read as markup.
import { textOf, type ReadEdition, type ReadScene } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import type { ReactNode } from 'react';
import { chapterAnchor } from './edition';

const BLOCK_CLASS: Record<string, string> = { heading: 'om-ms-scene', quote: 'om-ms-quote', centered: 'om-ms-centered', letter: 'om-ms-letter' };

export function EditionView({ edition, renderSceneFooter }: { edition: ReadEdition; renderSceneFooter?: (scene: ReadScene) => ReactNode }) {
  const t = useT();
  return (
    <>
      {edition.chapters.map((chapter, c) => {
        const anchor = chapterAnchor(chapter.id);
        return (
          <section key={c} id={anchor} className="om-read-chapter" aria-labelledby={`${anchor}-h`}>
            <h2 id={`${anchor}-h`} className="om-read-chapter-title">
              {textOf(chapter.title) || t('public.untitledChapter', { n: c + 1 })}
            </h2>
            {chapter.scenes.map((scene, s) => {
              const title = textOf(scene.title);
              return (
                <article key={s} className="om-ms om-read-scene" aria-label={title || t('public.untitledScene', { n: s + 1 })}>
                  {title !== '' && <h3 className="om-ms-scene">{title}</h3>}
                  {scene.blocks.map((block, b) => (
                    <Block key={b} sceneId={scene.id} block={block} breakLabel={t('ui.manuscript.sceneBreak')} />
                  ))}
                  {renderSceneFooter?.(scene)}
                </article>
              );
            })}
          </section>
        );
      })}
    </>
  );
}

function Block({ sceneId, block, breakLabel }: { sceneId: string; block: unknown; breakLabel: string }) {
  const item = (typeof block === 'object' && block !== null ? block : {}) as { index?: unknown; style?: unknown; content?: unknown };
  if (item.style === 'separator') {
    return (
      <p role="separator" aria-label={breakLabel} className="om-ms-break">
        ⁂
      </p>
    );
  }
  const className = typeof item.style === 'string' && Object.hasOwn(BLOCK_CLASS, item.style) ? BLOCK_CLASS[item.style] : undefined;
  return (
    <p data-scene={sceneId} data-block={typeof item.index === 'number' ? item.index : undefined} className={className}>
      {Array.isArray(item.content) ? item.content.map((inline, i) => <Inline key={i} inline={inline} />) : null}
    </p>
  );
}

function Inline({ inline }: { inline: unknown }) {
  const item = (typeof inline === 'object' && inline !== null ? inline : {}) as { text?: unknown; marks?: unknown };
  let node: ReactNode = textOf(item.text);
  // The list reads from the outside in: bold then italic is emphasis inside strong.
  for (const mark of Array.isArray(item.marks) ? [...item.marks].reverse() : []) {
    if (mark === 'smallcaps') node = <span className="om-smallcaps">{node}</span>;
    else if (mark === 'bold') node = <strong>{node}</strong>;
    else if (mark === 'italic') node = <em>{node}</em>;
    else if (mark === 'underline') node = <u>{node}</u>;
    else if (mark === 'strike') node = <s>{node}</s>;
  }
  return <>{node}</>;
}
