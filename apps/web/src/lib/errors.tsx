import { isApiError } from '@ombrail/api-client';
import { isCodedError } from '@ombrail/core';
import type { Translate } from '@ombrail/i18n';
import { useHasMessage, useT } from '@ombrail/i18n/react';
import { Alert } from '@ombrail/ui';
import { useMemo } from 'react';

export interface FormErrors {
  message?: string;
  fields?: Record<string, string>;
}

export interface ErrorMapping {
  /** The fields the form displays. */
  fields?: readonly string[];
  /** Server field → form field. */
  aliases?: Readonly<Record<string, string>>;
  /** Server error code → form field. */
  bind?: Readonly<Record<string, string>>;
}

export const NO_ERRORS: FormErrors = Object.freeze({});

/**
 * The text a screen shows for any failure: a coded error's catalogue text
 * under "api.<code>" where there is one, else the general failure.
 */
export function errorText(error: unknown, t: Translate, has: (key: string) => boolean): string {
  const key = isCodedError(error) ? `api.${error.code}` : null;
  const retryAfter = isApiError(error) ? error.retryAfter : undefined;
  return t(key !== null && has(key) ? key : 'api.unknown', { seconds: retryAfter ?? 60 });
}

/** A server error in the words of a form: texts under its fields, or one message above. */
export function describeError(error: unknown, t: Translate, has: (key: string) => boolean, mapping: ErrorMapping = {}): FormErrors {
  if (error === null || error === undefined) return NO_ERRORS;
  if (!isApiError(error)) return { message: errorText(error, t, has) };
  const displayed = new Set(mapping.fields ?? []);

  if (error.code === 'validation_failed') {
    const fields: Record<string, string> = {};
    let orphan = false;
    for (const [serverField, rules] of Object.entries(error.fields)) {
      const field = mapping.aliases?.[serverField] ?? serverField;
      if (!displayed.has(field)) {
        orphan = true;
        continue;
      }
      if (field in fields) continue;
      const rule = (rules[0] ?? '').split(':')[0] || 'invalid';
      const own = `api.fields.${serverField}.${rule}`;
      const general = `api.rules.${rule}`;
      fields[field] = t(has(own) ? own : has(general) ? general : 'api.rules.invalid');
    }
    const mapped = Object.keys(fields).length > 0;
    return orphan || !mapped ? { message: t('api.validation_failed'), fields } : { fields };
  }

  const text = errorText(error, t, has);
  const bound = mapping.bind?.[error.code];
  if (bound !== undefined && displayed.has(bound)) return { fields: { [bound]: text } };
  return { message: text };
}

export function useFormErrors(error: unknown, mapping?: ErrorMapping): FormErrors {
  const t = useT();
  const has = useHasMessage();
  return useMemo(() => describeError(error, t, has, mapping), [error, t, has, mapping]);
}

/** `errorText` in the reader's language. */
export function useErrorText(): (error: unknown) => string {
  const t = useT();
  const has = useHasMessage();
  return useMemo(() => (error: unknown) => errorText(error, t, has), [t, has]);
}

export function FormAlert({ message }: { message?: string | null | undefined }) {
  if (!message) return null;
  return <Alert tone="danger">{message}</Alert>;
}
