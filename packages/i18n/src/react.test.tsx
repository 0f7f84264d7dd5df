import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { Translate } from './index';
import { I18nProvider, useFormat, useHasMessage, useLocale, useT } from './react';

const seen: Translate[] = [];

function Probe() {
  const t = useT();
  const has = useHasMessage();
  seen.push(t);
  return <p>{[useLocale(), t('common.close'), useFormat().number(1234.5), String(has('common.close'))].join('|')}</p>;
}

afterEach(cleanup);

describe('react bindings', () => {
  it('give French without a provider', () => {
    const view = render(<Probe />);
    expect(view.container.textContent).toBe('fr|Fermer|1\u202f234,5|true');
  });

  it('give the provider’s language and rebuild only when its inputs change', () => {
    seen.length = 0;
    const view = render(<I18nProvider locale="en"><Probe /></I18nProvider>);
    expect(view.container.textContent).toBe('en|Close|1,234.5|true');
    view.rerender(<I18nProvider locale="en"><Probe /></I18nProvider>);
    view.rerender(<I18nProvider locale="fr"><Probe /></I18nProvider>);
    expect(view.container.textContent).toBe('fr|Fermer|1\u202f234,5|true');
    expect(seen[1]).toBe(seen[0]);
    expect(seen[2]).not.toBe(seen[1]);
  });
});
