import { useEffect, useRef, type KeyboardEvent } from 'react';

export interface RenameFieldProps {
  title: string;
  /** The accessible name of the field. */
  label: string;
  /** The final text on Enter or leaving the field, null on Escape; called once. */
  onDone: (value: string | null) => void;
}

/** The in-place title field of a binder row: focused with its text selected. */
export function RenameField({ title, label, onDone }: RenameFieldProps) {
  const input = useRef<HTMLInputElement>(null);
  const done = useRef(false);
  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);
  const finish = (value: string | null) => {
    if (done.current) return;
    done.current = true;
    onDone(value);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    // The tree's keys (arrows, Delete, F2…) must not act while typing a title.
    event.stopPropagation();
    if (event.key === 'Enter') {
      event.preventDefault();
      finish(event.currentTarget.value);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      finish(null);
    }
  };
  return (
    <input
      ref={input}
      className="om-bnode-rename"
      defaultValue={title}
      aria-label={label}
      onKeyDown={onKeyDown}
      onBlur={(event) => finish(event.currentTarget.value)}
      onClick={(event) => event.stopPropagation()}
      onDoubleClick={(event) => event.stopPropagation()}
    />
  );
}
