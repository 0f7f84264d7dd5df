import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { cx } from '../utils';

export interface InlineTextProps {
  value: string;
  /** The accessible name of the button and of the field. */
  label?: string;
  multiline?: boolean;
  placeholder?: string;
  className?: string;
  /** Id of a suggestion list for the one-line field. */
  list?: string;
  /** Receives the trimmed text when it differs from the trimmed value; without it the text is plain. */
  onCommit?: (text: string) => void;
}

/** Text edited in place: a button at rest, a field while editing. */
export function InlineText({ value, label, multiline = false, placeholder, className, list, onCommit }: InlineTextProps) {
  const [draft, setDraft] = useState<string | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const field = useRef<HTMLInputElement & HTMLTextAreaElement>(null);
  const refocus = useRef(false);
  const editing = useRef(false);

  useEffect(() => {
    if (draft !== null) {
      field.current?.focus();
    } else if (refocus.current) {
      refocus.current = false;
      const frame = requestAnimationFrame(() => button.current?.focus());
      return () => cancelAnimationFrame(frame);
    }
    return undefined;
  }, [draft !== null]);

  if (onCommit === undefined) return <span className={className}>{value}</span>;

  const end = (commit: boolean, focusBack: boolean) => {
    // A field removed while focused may still report its blur: end once.
    if (draft === null || !editing.current) return;
    editing.current = false;
    const text = draft.trim();
    refocus.current = focusBack;
    setDraft(null);
    if (commit && text !== value.trim()) onCommit(text);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      end(false, true);
    } else if (event.key === 'Enter' && !(multiline && event.shiftKey)) {
      event.preventDefault();
      end(true, true);
    }
  };

  if (draft !== null) {
    const shared = {
      ref: field,
      className: cx('om-inline-field', className),
      value: draft,
      'aria-label': label,
      onChange: (event: { target: { value: string } }) => setDraft(event.target.value),
      onKeyDown,
      // Leaving the field commits; the focus stays where it went.
      onBlur: () => end(true, false),
    };
    return multiline ? <textarea {...shared} rows={2} /> : <input {...shared} list={list} />;
  }
  const empty = value === '';
  return (
    <button ref={button} type="button" className={cx('om-inline', className)} aria-label={label} onClick={() => {
        editing.current = true;
        setDraft(value);
      }}>
      {empty ? <span className="om-subtle">{placeholder}</span> : value}
    </button>
  );
}
