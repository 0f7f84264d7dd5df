import { isRecord } from './readers';

/**
 * The one error every package throws for a refused operation: its `code` is a
 * stable snake_case word that callers match and the screens translate. The
 * message is the code unless a fixed sentence goes with it (the stores').
 */
export class CodedError<Code extends string = string> extends Error {
  readonly code: Code;

  constructor(code: Code, message: string = code, options?: { cause?: unknown }) {
    super(message, options);
    this.name = 'CodedError';
    this.code = code;
  }
}

/** Throws the stable code; callers check before writing anything. */
export function fail<Code extends string>(code: Code): never {
  throw new CodedError(code);
}

/** Whether `error` is a coded error, with the given code when one is named. */
export function isCodedError(error: unknown, code?: string): error is CodedError {
  return error instanceof CodedError && (code === undefined || error.code === code);
}

/** The code of a coded error, else null: the one way to read what failed. */
export function codeOf(error: unknown): string | null {
  return isCodedError(error) && error.code !== '' ? error.code : null;
}

/** The numeric `status` of an error (a server's answer), else null. */
export function statusOf(error: unknown): number | null {
  const status = isRecord(error) ? error['status'] : undefined;
  return typeof status === 'number' ? status : null;
}

/**
 * No answer came from the server (status 0), whatever the error's class: the
 * one rule every caller uses to tell a lost connection from a refusal.
 */
export function isNetworkError(error: unknown): boolean {
  return statusOf(error) === 0;
}
