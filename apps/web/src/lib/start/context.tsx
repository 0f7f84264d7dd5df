import { CodedError } from '@ombrail/core';
import { createContext, useContext, type ReactNode } from 'react';
import type { StartPlan } from './plan';

const StartContext = createContext<StartPlan | null>(null);

export function StartProvider({ value, children }: { value: StartPlan; children?: ReactNode }) {
  return <StartContext.Provider value={value}>{children}</StartContext.Provider>;
}

/** The plan when one is provided: a screen given its workspace (a test, a gallery) has none. */
export function useOptionalStart(): StartPlan | null {
  return useContext(StartContext);
}

export function useStart(): StartPlan {
  const start = useContext(StartContext);
  if (start === null) throw new CodedError('provider_missing', 'StartProvider manquant');
  return start;
}
