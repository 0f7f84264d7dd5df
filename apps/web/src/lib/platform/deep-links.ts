import { call, listen } from './ipc';
import type { DeepLink } from './types';

const MAX_LINK = 2048;
const TOKEN = '[A-Za-z0-9_-]{16,256}';
const ID = '[A-Za-z0-9_-]{1,64}';
const MAGIC = new RegExp(`^ombrail://auth/magic/?\\?token=(${TOKEN})$`);
const INVITE = new RegExp(`^ombrail://invite/?\\?token=(${TOKEN})$`);
const OPEN = new RegExp(`^ombrail://open/(${ID})(?:/(${ID}))?/?$`);

/**
 * Reads a link of the program's scheme exactly as written: nothing is
 * decoded, and anything beyond the three known forms (a fragment, a port, a
 * second parameter, percent-encoding, capitals in the scheme) gives null.
 */
export function parseDeepLink(raw: unknown): DeepLink | null {
  if (typeof raw !== 'string' || raw.length > MAX_LINK) return null;
  let match = MAGIC.exec(raw);
  if (match) return { kind: 'magic', token: match[1]! };
  match = INVITE.exec(raw);
  if (match) return { kind: 'invite', token: match[1]! };
  match = OPEN.exec(raw);
  if (match) return match[2] ? { kind: 'open', projectId: match[1]!, nodeId: match[2] } : { kind: 'open', projectId: match[1]! };
  return null;
}

export function inviteDeepLink(token: string): string {
  return `ombrail://invite?token=${encodeURIComponent(token)}`;
}

/**
 * The desktop's deep links: those of later launches (the `deep-link` event)
 * and those that started the program. Links that come before any listener
 * wait for the first one, which gets each of them once.
 */
export function createDeepLinkChannel(): (listener: (link: DeepLink) => void) => () => void {
  const listeners = new Set<(link: DeepLink) => void>();
  const queue: DeepLink[] = [];
  const dispatch = (raw: unknown) => {
    const link = parseDeepLink(raw);
    if (!link) return;
    if (listeners.size === 0) queue.push(link);
    else for (const listener of [...listeners]) listener(link);
  };
  // Without the event, links of later launches are missed, never misread; the start’s own links still come below.
  listen<unknown>('deep-link', dispatch).catch(() => undefined);
  // A shell that cannot say how it was started started without a link.
  call('plugin:deep-link|get_current')
    .then((links) => {
      if (Array.isArray(links)) for (const link of links) dispatch(link);
    })
    .catch(() => undefined);
  return (listener) => {
    listeners.add(listener);
    for (const link of queue.splice(0)) listener(link);
    return () => {
      listeners.delete(listener);
    };
  };
}
