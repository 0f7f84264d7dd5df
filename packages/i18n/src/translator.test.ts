// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { createTranslator, negotiateLocale, type Locale } from './index';

describe('negotiateLocale', () => {
  it.each<[readonly string[] | undefined, Locale]>([
    [undefined, 'fr'],
    [[], 'fr'],
    [['EN-gb'], 'en'],
    [['fr-CA'], 'fr'],
    [['de-DE', 'en-US'], 'en'],
    [['de', 'es'], 'fr'],
    [['english', 'en'], 'en'],
  ])('%j gives %s', (tags, locale) => {
    expect(negotiateLocale(tags)).toBe(locale);
  });
});

describe('createTranslator', () => {
  it.each([
    ["L'œuvre d'une vie", "L'œuvre d'une vie"],
    ["aujourd''hui", "aujourd'hui"],
    ["'{name}' reste tel quel", '{name} reste tel quel'],
    ['Chapitre # 3', 'Chapitre # 3'],
    ['Bonjour {name}', 'Bonjour Léa'],
  ])('reads %j as the message format does', (text, shown) => {
    const { t } = createTranslator('fr', { messages: { m: text } });
    expect([t('m', { name: 'Léa' }), t('m', { name: 'Léa' })]).toEqual([shown, shown]);
  });

  it('answers a missing key with the key and reports it once', () => {
    const onMissing = vi.fn();
    const { t } = createTranslator('en', { onMissing });
    expect(t('nowhere.to.be.found')).toBe('nowhere.to.be.found');
    expect(onMissing).toHaveBeenCalledTimes(1);
    expect(onMissing).toHaveBeenCalledWith('nowhere.to.be.found', 'en');
  });

  it('warns on the console by default', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    createTranslator('fr').t('absent');
    expect(warn).toHaveBeenCalledWith('[i18n] clé absente (fr) : absent');
    warn.mockRestore();
  });

  it.each<[Locale, number, string]>([
    ['fr', 0, '0 mot'],
    ['fr', 1, '1 mot'],
    ['fr', 2, '2 mots'],
    ['en', 0, '0 words'],
    ['en', 1, '1 word'],
    ['en', 2, '2 words'],
  ])('writes common.words in %s for %i', (locale, n, text) => {
    expect(createTranslator(locale).t('common.words', { n })).toBe(text);
  });

  it('writes plural numbers the locale’s way and accepts extra values', () => {
    expect(createTranslator('fr').t('api.too_many_requests', { seconds: 1 })).toBe(
      'Trop de tentatives. Réessayez dans 1 seconde.',
    );
    expect(createTranslator('en').t('api.unknown', { seconds: 60 })).toBe('An unexpected error occurred.');
    expect(createTranslator('fr').t('common.words', { n: 1234 })).toBe('1\u202f234 mots');
  });

  it('tells texts from groups', () => {
    const { has } = createTranslator('fr');
    expect(has('api.unknown')).toBe(true);
    expect(has('api')).toBe(false);
    expect(has('toString')).toBe(false);
  });

  it('reads a given catalogue instead of the built-in one', () => {
    const { t, has } = createTranslator('en', { messages: { hello: 'Hi {name}' }, onMissing: () => {} });
    expect(t('hello', { name: 'Ada' })).toBe('Hi Ada');
    expect(has('common.close')).toBe(false);
  });

  it('fails when a message lacks one of its arguments', () => {
    expect(() => createTranslator('fr').t('common.words')).toThrow();
  });
});
