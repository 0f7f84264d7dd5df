import { I18nProvider } from '@ombrail/i18n/react';
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { ConnectivityBanner } from './ConnectivityBanner';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

test.each([
  [true, null],
  // Opened from this device's memory while the server did not answer: the network alone says nothing.
  ['unreachable', 'You’re offline. Everything is saved on this device; syncing will resume when you’re back online.'],
  [false, 'You’re offline. Everything is saved on this device; syncing will resume when you’re back online.'],
] as const)('online %s shows %j, never a count of internal updates', (online, text) => {
  vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(online !== false);
  const { container } = render(
    <I18nProvider locale="en">
      <ConnectivityBanner unreachable={online === 'unreachable'} />
    </I18nProvider>,
  );
  expect(container.querySelector('[role="status"]')?.textContent ?? null).toBe(text);
});

test('the banner follows the network', () => {
  const online = vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(true);
  const { container } = render(<ConnectivityBanner />);
  expect(container.textContent).toBe('');
  online.mockReturnValue(false);
  act(() => void window.dispatchEvent(new Event('offline')));
  expect(container.querySelector('.om-offline')).not.toBeNull();
});
