import { ApiError } from '@ombrail/api-client';
import { createTranslator } from '@ombrail/i18n';
import { expect, test } from 'vitest';
import { describeError } from './errors';
import { fatalText } from './fatal';
import { parseSearch, safeRedirect, stringifySearch } from './search-params';
import { timeZoneOffset } from './timezones';

test.each([
  ['/p/p1', '/p/p1'],
  ['/p/p1/n/n2?x=1#h', '/p/p1/n/n2?x=1#h'],
  ['//evil.example', undefined],
  ['/\\evil.example', undefined],
  ['/\t/evil.example', undefined],
  ['/\n/evil.example', undefined],
  ['/\r/evil.example', undefined],
  ['/%09/evil.example', '/%09/evil.example'],
  ['https://evil.example', undefined],
  ['p/p1', undefined],
  ['', undefined],
  [42, undefined],
])('a return path %j becomes %j', (value, kept) => {
  expect(safeRedirect(value)).toBe(kept);
});

test('search parameters stay texts: a leading zero survives, the last value wins, empties are dropped', () => {
  expect(parseSearch('?token=0123&a=1&a=2')).toEqual({ token: '0123', a: '2' });
  expect(parseSearch('q=%C3%A9t%C3%A9')).toEqual({ q: 'été' });
  expect(stringifySearch({ a: 'x y', b: undefined, c: null, d: '', e: 5 })).toBe('?a=x+y&e=5');
  expect(stringifySearch({ a: '' })).toBe('');
});

test.each([
  ['Asia/Kolkata', '+5:30'],
  ['America/New_York', '\u22124'],
  ['Europe/Paris', '+2'],
  ['UTC', '+0'],
  ['Not/AZone', '+0'],
])('the zone %s in summer is %s', (zone, offset) => {
  expect(timeZoneOffset(zone, new Date(Date.UTC(2026, 6, 1)))).toBe(offset);
});

test('server errors become form texts: fields, aliases, orphans, bound codes and retry delays', () => {
  const { t, has } = createTranslator('en', { onMissing: () => undefined });
  const validation = new ApiError({
    status: 422,
    code: 'validation_failed',
    fields: { email: ['email'], recovery_code: ['required'], hidden: ['min:3'] },
  });
  const described = describeError(validation, t, has, { fields: ['email', 'code'], aliases: { recovery_code: 'code' } });
  expect(Object.keys(described.fields!)).toEqual(['email', 'code']);
  expect(described.message).toBe(t('api.validation_failed'));
  expect(describeError(new ApiError({ status: 422, code: 'validation_failed', fields: { email: ['email'] } }), t, has, { fields: ['email'] }).message).toBeUndefined();

  const limited = new ApiError({ status: 429, code: 'too_many_requests', retryAfter: 30 });
  expect(describeError(limited, t, has).message).toBe(t('api.too_many_requests', { seconds: 30 }));
  const bound = describeError(new ApiError({ status: 422, code: 'auth.two_factor_invalid' }), t, has, { fields: ['code'], bind: { 'auth.two_factor_invalid': 'code' } });
  expect([bound.message, bound.fields?.['code']]).toEqual([undefined, t('api.auth.two_factor_invalid')]);
  expect(describeError(new Error('x'), t, has).message).toBe(t('api.unknown'));
  expect(describeError(null, t, has)).toEqual({});
});

test('the fatal screen has its texts in both languages', () => {
  expect(fatalText('en').title).toBe('The app could not start.');
  expect(fatalText('fr').reload).toBe('Recharger');
});
