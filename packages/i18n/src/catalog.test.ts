// @vitest-environment node
import { IntlMessageFormat } from 'intl-messageformat';
import { describe, expect, it, vi } from 'vitest';
import namedKeys from '../test/data/named-keys.json';
import { APP_NAME, LOCALES, createCatalogues, createTranslator, flatten, getMessages, type CatalogueFiles } from './index';
import { CATALOGUES } from './locales/all';
import { CATALOGUES as ON_DEMAND } from './locales/on-demand';

describe('catalogue', () => {
  const fr = getMessages('fr');
  const en = getMessages('en');

  it('has the same keys in French and English', () => {
    expect(Object.keys(en).sort()).toEqual(Object.keys(fr).sort());
  });

  it('holds every key that the screens name', () => {
    const missing = namedKeys.filter((key) => !(key in fr));
    expect(missing).toEqual([]);
  });

  it('compiles every message in both languages', () => {
    for (const locale of LOCALES) {
      for (const [key, text] of Object.entries(getMessages(locale))) {
        expect(() => new IntlMessageFormat(text, locale), `${locale} ${key}`).not.toThrow();
      }
    }
  });

  it('translates every message as the compiled message does, with and without values', () => {
    const values = { app: APP_NAME, count: 2, n: 3, name: 'Léa', title: 'L’Écume', words: 1200, date: 'lundi' };
    for (const locale of LOCALES) {
      const { t } = createTranslator(locale);
      for (const [key, text] of Object.entries(getMessages(locale))) {
        const compiled = new IntlMessageFormat(text, locale);
        const expected = (given: Record<string, unknown>) => {
          try {
            const out = compiled.format<string>({ app: APP_NAME, ...given });
            return Array.isArray(out) ? out.join('') : String(out);
          } catch {
            return null; // a message that needs a value the table lacks
          }
        };
        const plain = expected({});
        if (plain !== null) expect(t(key), `${locale} ${key}`).toBe(plain);
        const full = expected(values);
        if (full !== null) expect(t(key, values), `${locale} ${key}`).toBe(full);
      }
    }
  });

  it('joins the interface files into `ui` without losing a key', () => {
    for (const locale of LOCALES) {
      const perFile = CATALOGUES.ready[locale]!.ui.reduce((sum, file) => sum + Object.keys(flatten(file)).length, 0);
      const ui = Object.keys(getMessages(locale)).filter((key) => key.startsWith('ui.'));
      expect(ui.length).toBe(perFile);
    }
  });

  it('never writes the product name, which comes as {app}', () => {
    for (const locale of LOCALES) {
      for (const text of Object.values(getMessages(locale))) expect(text).not.toContain(APP_NAME);
    }
    const t = createTranslator('fr').t;
    expect(t('activity.system')).toBe(APP_NAME);
    expect(t('app.pageTitle', { page: 'Bibliothèque' })).toBe(`Bibliothèque — ${APP_NAME}`);
    expect(t('app.pageTitle', { page: 'X', app: 'Autre' })).toBe('X — Autre');
  });

  it.each([
    ['session.logout.title', 'Se déconnecter\u202f?'],
    ['session.toasts.lww', 'La version la plus récente a été gardée\u202f; l\u2019autre est dans les versions'],
    ['session.toasts.errorQuota', 'Espace en ligne plein\u00a0: vos modifications restent sur cet appareil'],
    ['library.goal.reached', 'Objectif du jour atteint. Bravo\u00a0!'],
    ['library.empty.search', 'Aucun projet ne correspond à «\u00a0{q}\u00a0»'],
    ['api.project_encrypted', 'Ce projet est dans le coffre\u202f: le partage n\u2019est pas encore possible.'],
  ])('keeps the spaces and apostrophes of %s byte for byte', (key, text) => {
    expect(fr[key]).toBe(text);
  });

  it('is built once per locale and frozen', () => {
    expect(getMessages('fr')).toBe(fr);
    expect(Object.isFrozen(fr)).toBe(true);
  });
});

describe('catalogues fetched on demand', () => {
  const files = (text: string): CatalogueFiles => ({ namespaces: { app: { title: text } }, ui: [{ ok: 'OK' }] });

  it('answers no language before it is fetched, then the fetched one at once', async () => {
    const catalogues = createCatalogues({ ready: { fr: files('Titre') }, load: async () => files('Title') });
    expect(catalogues.has('fr')).toBe(true);
    expect(catalogues.has('en')).toBe(false);
    expect(() => catalogues.get('en')).toThrow('catalogue_not_loaded');
    expect(await catalogues.load('en')).toEqual({ 'app.title': 'Title', 'ui.ok': 'OK' });
    expect(catalogues.has('en')).toBe(true);
    expect(catalogues.get('en')).toBe(await catalogues.load('en'));
  });

  it('fetches a language once however many ask meanwhile, and again after a failed fetch', async () => {
    let fail = true;
    const load = vi.fn(async () => {
      if (fail) throw new Error('offline');
      return files('Title');
    });
    const catalogues = createCatalogues({ ready: {}, load });
    const [first, second] = [catalogues.load('en'), catalogues.load('en')];
    await expect(first).rejects.toThrow('offline');
    await expect(second).rejects.toThrow('offline');
    expect(load).toHaveBeenCalledTimes(1);
    expect(catalogues.has('en')).toBe(false);
    fail = false;
    expect((await catalogues.load('en'))['app.title']).toBe('Title');
    expect(load).toHaveBeenCalledTimes(2);
  });

  it("holds nothing at first in the application's build, and fetches each language whole", async () => {
    expect(ON_DEMAND.ready).toEqual({});
    const catalogues = createCatalogues(ON_DEMAND);
    for (const locale of LOCALES) expect(await catalogues.load(locale)).toEqual(getMessages(locale));
  });
});

describe('flatten', () => {
  it('keys texts by their dotted path in written order, under an optional prefix', () => {
    const tree = { b: 'B', a: { y: 'Y', x: { z: 'Z' } } };
    expect(Object.entries(flatten(tree))).toEqual([
      ['b', 'B'],
      ['a.y', 'Y'],
      ['a.x.z', 'Z'],
    ]);
    expect(flatten(tree, 'ns')).toEqual({ 'ns.b': 'B', 'ns.a.y': 'Y', 'ns.a.x.z': 'Z' });
  });
});
