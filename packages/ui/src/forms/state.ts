import { useId, useRef, useState, type ReactNode } from 'react';

/**
 * A control's value: the caller's when it gives both the value and the change
 * handler, else the control's own state, which starts at the value given (or
 * the fallback). The setter always reports the new value.
 */
export function useControllable<T>(value: T | undefined, fallback: T, onChange?: (next: T) => void): [T, (next: T) => void] {
  const [own, setOwn] = useState<T>(value === undefined ? fallback : value);
  const controlled = value !== undefined && onChange !== undefined;
  const set = (next: T) => {
    if (!controlled) setOwn(next);
    onChange?.(next);
  };
  return [controlled ? value : own, set];
}

/**
 * A controlled value whose owner answers late (a store written and read
 * back): the control shows the writer's last change until the owner's value
 * catches up with it, so the next step starts from what is shown. A value the
 * owner gives that the control never asked for (a change from elsewhere, or
 * one refused) shows at once.
 */
export function useAheadOfOwner<T>(value: T, onChange: (next: T) => void): [T, (next: T) => void] {
  const [asked, setAsked] = useState<{ value: T } | null>(null);
  // The owner's value when the changes began, then each value asked since.
  const trail = useRef<T[]>([]);
  const waiting = asked !== null && asked.value !== value && trail.current.includes(value);
  if (asked !== null && !waiting) trail.current = [];
  const set = (next: T) => {
    if (trail.current.length === 0) trail.current = [value];
    trail.current.push(next);
    setAsked({ value: next });
    onChange(next);
  };
  return [waiting ? asked.value : value, set];
}

/** Whether a hint, error or label has something to show. */
export const shown = (text: ReactNode): boolean => text !== undefined && text !== null && text !== false && text !== '';

/** The ids that describe a control: its error's in place of its hint's, then the caller's own. */
export function describedBy(id: string, error?: ReactNode, hint?: ReactNode, extra?: string): string | undefined {
  const ids = [shown(error) ? `${id}-err` : shown(hint) ? `${id}-hint` : '', extra ?? ''].filter((part) => part !== '');
  return ids.length > 0 ? ids.join(' ') : undefined;
}

/** The caller's id, or one of our own. */
export function useFieldId(given: string | undefined): string {
  const generated = useId();
  return given ?? `om-${generated.replace(/[^a-zA-Z0-9_-]/g, '')}`;
}
