import type { MessageValue, MessageValues, Translate } from '@ombrail/i18n';
import { Fragment, type ReactNode } from 'react';

const MARK = '\u0000';

/** A plain value can never carry a marker: a U+0000 inside it becomes U+FFFD. */
const plain = (value: MessageValue): MessageValue => (typeof value === 'string' ? value.replaceAll(MARK, '\uFFFD') : value);

/**
 * A translated sentence in which some arguments are elements (a link, bold
 * text): each element goes through the translator as U+0000, its name and
 * U+0000, and the text is split back on U+0000. Plain values are cleaned of
 * that character first, so that a name or title typed by someone cannot
 * open a marker of its own.
 */
export function richText(t: Translate, key: string, elements: Readonly<Record<string, ReactNode>>, values: MessageValues = {}): ReactNode[] {
  const args: Record<string, MessageValue> = {};
  for (const [name, value] of Object.entries(values)) args[name] = plain(value);
  for (const name of Object.keys(elements)) args[name] = `${MARK}${name}${MARK}`;
  return t(key, args)
    .split(MARK)
    .map((piece, index) =>
      index % 2 === 1 && Object.hasOwn(elements, piece) ? <Fragment key={index}>{elements[piece]}</Fragment> : piece,
    )
    .filter((piece) => piece !== '');
}
