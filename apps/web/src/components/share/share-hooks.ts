// Small hooks of the share dialog: error texts, and the state of
// one action of a row or a section.
import { useCallback, useMemo, useRef, useState } from 'react';
import { useErrorText } from '../../lib/errors';

export interface ActionState {
  busy: boolean;
  error: string | null;
  setError(error: string | null): void;
  /**
   * Runs `action`; a rejection that `swallow` accepts is dropped, any other
   * becomes `error`. Resolves to the action's result, or undefined on failure.
   */
  run<T>(action: () => Promise<T>, swallow?: (error: unknown) => boolean): Promise<T | undefined>;
}

export function useAction(): ActionState {
  const errorText = useErrorText();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // The text function may change with the language; `run` keeps its identity.
  const textOf = useRef(errorText);
  textOf.current = errorText;
  const run = useCallback(async <T,>(action: () => Promise<T>, swallow?: (error: unknown) => boolean): Promise<T | undefined> => {
    setBusy(true);
    setError(null);
    try {
      return await action();
    } catch (failure) {
      if (!swallow?.(failure)) setError(textOf.current(failure));
      return undefined;
    } finally {
      setBusy(false);
    }
  }, []);
  return useMemo(() => ({ busy, error, setError, run }), [busy, error, run]);
}
