import { createContext, useContext, type ReactNode } from 'react';
import type { Platform } from './types';
import { webPlatform } from './web';

const PlatformContext = createContext<Platform>(webPlatform);

export function PlatformProvider({ value, children }: { value: Platform; children?: ReactNode }) {
  return <PlatformContext.Provider value={value}>{children}</PlatformContext.Provider>;
}

/** The platform chosen at start; the browser's when no provider is mounted. */
export function usePlatform(): Platform {
  return useContext(PlatformContext);
}
