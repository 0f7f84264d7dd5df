import { CodedError } from '@ombrail/core';
import type { ApiClient, OAuthProvider } from '@ombrail/api-client';
import { createContext, useContext, type ReactNode } from 'react';

export interface Services {
  api: ApiClient;
  oauthProviders: OAuthProvider[];
  navigateExternal: (url: string) => void;
  copyText: (text: string) => Promise<void>;
  print: () => void;
}

export function browserServices(
  api: ApiClient,
  oauthProviders: OAuthProvider[],
  navigateExternal: (url: string) => void = (url) => window.location.assign(url),
): Services {
  return {
    api,
    oauthProviders,
    navigateExternal,
    copyText: (text) => navigator.clipboard.writeText(text),
    print: () => window.print(),
  };
}

/** The build setting's providers, in a fixed order, each only if listed. */
export function parseProviders(setting: string | undefined): OAuthProvider[] {
  const listed = new Set((setting ?? '').split(',').map((part) => part.trim()));
  return (['google', 'apple'] as const).filter((provider) => listed.has(provider));
}

const ServicesContext = createContext<Services | null>(null);

export function ServicesProvider({ value, children }: { value: Services; children?: ReactNode }) {
  return <ServicesContext.Provider value={value}>{children}</ServicesContext.Provider>;
}

export function useOptionalServices(): Services | null {
  return useContext(ServicesContext);
}

export function useServices(): Services {
  const services = useContext(ServicesContext);
  if (services === null) throw new CodedError('provider_missing', 'ServicesProvider manquant');
  return services;
}

export const useApi = (): ApiClient => useServices().api;
