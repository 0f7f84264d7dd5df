import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Translate } from './index';
import { I18nProvider, RELATIVE_TIME_REFRESH_MS, nextRelativeChange, useFormat, useHasMessage, useLocale, useRelativeTime, useT } from './react';

const seen: Translate[] = [];

function Probe() {
  const t = useT();
  const has = useHasMessage();
  seen.push(t);
  return <p>{[useLocale(), t('common.close'), useFormat().number(1234.5), String(has('common.close'))].join('|')}</p>;
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function When({ at }: { at: number }) {
  return <p>{useRelativeTime(at)}</p>;
}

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

  it('read a relative time again as soon as it reads differently, with nothing else redrawn', () => {
    vi.useFakeTimers({ now: new Date(2026, 11, 15, 10, 0) });
    const at = Date.now() - 20_000;
    const view = render(<When at={at} />);
    expect(view.container.textContent).toBe('maintenant');
    act(() => vi.advanceTimersByTime(40_000));
    expect(view.container.textContent).toBe('il y a 1 minute');
    act(() => vi.advanceTimersByTime(4 * 60_000 + 29_000));
    expect(view.container.textContent).toBe('il y a 5 minutes');
    act(() => vi.advanceTimersByTime(1_000));
    expect(view.container.textContent).toBe('il y a 6 minutes');
  });

  it.each([
    ['just now', 0, 60_000],
    ['59 s ago', 59_000, 1_000],
    ['a minute ago', 60_000, 30_000],
    ['90 s ago (2 minutes from here)', 90_000, 60_000],
    ['two hours ago', 7_200_000, RELATIVE_TIME_REFRESH_MS],
    ['in the future', -5_000, RELATIVE_TIME_REFRESH_MS],
  ])('next change of a time %s', (_, elapsed, next) => {
    expect(nextRelativeChange(1_000_000, 1_000_000 + elapsed)).toBe(next);
  });
});
