import type { SecretStore } from '../platform';

export const TOKEN_KEY = 'api-token';

export interface TokenStore {
  get(): Promise<string | null>;
  /** Keeps the token; with `persist` false, for this run only, and a stored one is deleted. */
  set(token: string, persist?: boolean): Promise<void>;
  clear(expectedGeneration?: number): Promise<void>;
  readonly generation: number;
}

/**
 * The bearer token, in memory and in the credential store. The generation
 * orders sign-ins against late answers: a 401 to a request sent before a new
 * sign-in clears only its own generation's token.
 */
export function createTokenStore(secrets: SecretStore, onPersistFailure?: (error: unknown) => void): TokenStore {
  let known = false;
  let token: string | null = null;
  let generation = 0;
  let reading: Promise<string | null> | null = null;

  function readOnce(): Promise<string | null> {
    const startedAt = generation;
    reading ??= secrets.get(TOKEN_KEY).then(
      (stored) => {
        reading = null;
        // A set or clear during the read wins over what was read.
        if (generation === startedAt && !known) {
          token = stored;
          known = true;
        }
        return token;
      },
      () => {
        // A locked store: signed out this time, read again next time.
        reading = null;
        return known ? token : null;
      },
    );
    return reading;
  }

  return {
    get: () => (known ? Promise.resolve(token) : readOnce()),
    async set(value, persist = true) {
      token = value;
      known = true;
      generation += 1;
      try {
        await (persist ? secrets.set(TOKEN_KEY, value) : secrets.delete(TOKEN_KEY));
      } catch (error) {
        onPersistFailure?.(error);
      }
    },
    async clear(expected) {
      if (expected !== undefined && expected !== generation) return;
      if (known && token === null) return;
      token = null;
      known = true;
      generation += 1;
      await secrets.delete(TOKEN_KEY);
    },
    get generation() {
      return generation;
    },
  };
}
