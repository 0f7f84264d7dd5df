import { CodedError, isRecord } from '@ombrail/core';
import type { Commands, DesktopBridge, FacilityCommand, InvokeOptions } from '../../../../desktop/bridge/bridge';

/** The code of a rejection that carried none of its own. */
export const UNKNOWN_CODE = 'ipc_error';

const FALLBACK_MESSAGE = 'Erreur inattendue de l’application de bureau';

/** Any rejected command or facility call, as the page sees it. */
export class IpcError extends CodedError {
  constructor(code: string, message: string, options?: { cause?: unknown }) {
    super(code, message, options);
    this.name = 'IpcError';
  }
}

const nonBlank = (value: unknown): value is string => typeof value === 'string' && /\S/.test(value);

/**
 * Turns whatever a call rejected with into an `IpcError`: a command's own
 * error keeps its code and message; the shell's plain-text refusals, errors
 * and shapeless values get `ipc_error`. Nothing ever reads "[object Object]".
 */
export function toIpcError(rejection: unknown): IpcError {
  if (rejection instanceof IpcError) return rejection;
  const cause = { cause: rejection };
  if (rejection instanceof Error) {
    return new IpcError(UNKNOWN_CODE, rejection.message || FALLBACK_MESSAGE, cause);
  }
  if (isRecord(rejection)) {
    const { code, message } = rejection;
    const known = nonBlank(code) ? code : undefined;
    return new IpcError(known ?? UNKNOWN_CODE, nonBlank(message) ? message : (known ?? FALLBACK_MESSAGE), cause);
  }
  return new IpcError(UNKNOWN_CODE, nonBlank(rejection) ? rejection : FALLBACK_MESSAGE, cause);
}

function bridge(): DesktopBridge {
  const found = globalThis.window?.__OMBRAIL__;
  if (!found) throw new CodedError('desktop_bridge_missing', 'Pont de l’application de bureau absent');
  return found;
}

type CommandArgs<C extends keyof Commands> = Commands[C]['args'];

/**
 * Runs one native command or shell facility. Answers are `unknown`: the
 * caller checks their shape before trusting them.
 */
export function call<C extends keyof Commands>(
  cmd: C,
  ...args: CommandArgs<C> extends Record<string, never> ? [] : [CommandArgs<C>]
): Promise<unknown>;
export function call(cmd: FacilityCommand, args?: Record<string, unknown>): Promise<unknown>;
export async function call(cmd: string, args?: Record<string, unknown>): Promise<unknown> {
  try {
    return await (bridge().invoke as (cmd: string, args?: Record<string, unknown>) => Promise<unknown>)(cmd, args);
  } catch (rejection) {
    throw toIpcError(rejection);
  }
}

/** Runs one native command whose answer may hold large blobs: they come back as bytes, not base64. */
export function callForBytes<C extends keyof Commands>(cmd: C, args: CommandArgs<C>): Promise<unknown> {
  return guarded((bridge().invoke as (cmd: string, args: unknown, options: InvokeOptions) => Promise<unknown>)(cmd, args, { bytes: true }));
}

/** Awaits a facility's promise; its rejection becomes an `IpcError`. */
export async function guarded<T>(promise: Promise<T>): Promise<T> {
  try {
    return await promise;
  } catch (rejection) {
    throw toIpcError(rejection);
  }
}

/** Listens to a native event; the promise gives the function that stops it. */
export function listen<T>(event: string, callback: (payload: T) => void): Promise<() => Promise<void>> {
  return guarded(Promise.resolve().then(() => bridge().listen<T>(event, (message) => callback(message.payload))));
}
