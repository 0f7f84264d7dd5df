import { render } from '@testing-library/react';
import { expect, test } from 'vitest';
import { PlatformProvider, usePlatform } from './context';
import type { Platform } from './types';
import { webPlatform } from './web';

test('in a browser, an address of stored data never runs in the page', async () => {
  for (const url of ['javascript:alert(1)', 'data:text/html,<script>x</script>', 'JAVASCRIPT:alert(1)', ' javascript:x']) {
    await expect(webPlatform.openExternal(url)).rejects.toThrow('Adresse externe refusée');
  }
  expect(window.location.href).not.toMatch(/^(javascript|data):/i);
});

test('the browser platform has no desktop facility', () => {
  const { secrets, updater, backup, menu, notices, onCloseRequested, fullScreen } = webPlatform;
  expect([webPlatform.kind, webPlatform.os, webPlatform.appVersion]).toEqual(['web', 'web', '0.0.0']);
  expect([secrets, updater, backup, menu, notices, onCloseRequested, fullScreen]).toEqual([null, null, null, null, null, null, null]);
  expect(webPlatform.publicOrigin).toBe(window.location.origin);
});

function Kind() {
  return <span>{usePlatform().kind}</span>;
}

test('usePlatform answers the provided platform, the browser one without a provider', () => {
  const desktop = { ...webPlatform, kind: 'desktop' } as Platform;
  expect(render(<Kind />).container.textContent).toBe('web');
  expect(
    render(
      <PlatformProvider value={desktop}>
        <Kind />
      </PlatformProvider>,
    ).container.textContent,
  ).toBe('desktop');
});
