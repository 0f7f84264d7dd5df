// @vitest-environment happy-dom
import { afterEach, expect, test } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../../test/fake-bridge';
import { createDesktopPlatform } from './desktop';
import type { PlatformNotice } from './types';

let bridge: FakeBridge;
afterEach(() => bridge?.remove());

test('app_info comes first; an unknown os is read as windows and a missing version as 0.0.0', async () => {
  bridge = installFakeBridge((cmd) => (cmd === 'app_info' ? { os: 'plan9' } : null));
  const platform = await createDesktopPlatform('https://compte.example');
  expect(bridge.calls[0]?.cmd).toBe('app_info');
  expect([platform.kind, platform.os, platform.appVersion, platform.publicOrigin]).toEqual([
    'desktop',
    'windows',
    '0.0.0',
    'https://compte.example',
  ]);
});

test('only https and mailto addresses reach the opener; a failed opening is a notice', async () => {
  bridge = installFakeBridge((cmd, args) => {
    if (cmd === 'app_info') return { os: 'linux', version: '0.6.0' };
    if (cmd === 'plugin:opener|open_url' && args?.['url'] === 'https://down.example/') throw 'Failed to open url';
    return null;
  });
  const platform = await createDesktopPlatform('https://compte.example');
  expect([platform.os, platform.appVersion]).toEqual(['linux', '0.6.0']);
  for (const url of ['javascript:alert(1)', 'data:text/html,x', 'file:///etc/passwd', 'http://a.example', 'pas une adresse']) {
    await expect(platform.openExternal(url)).rejects.toThrow('Adresse externe refusée');
  }
  await platform.openExternal('mailto:auteur@example.org');
  const notices: PlatformNotice[] = [];
  platform.notices?.subscribe((notice) => notices.push(notice));
  await expect(platform.openExternal('https://down.example/')).rejects.toMatchObject({ name: 'IpcError' });
  expect(bridge.callsOf('plugin:opener|open_url').map((c) => c.args?.['url'])).toEqual([
    'mailto:auteur@example.org',
    'https://down.example/',
  ]);
  expect(notices).toEqual(['external-failed']);
  // A link of a frame the window could not open: the program's event is the same notice.
  bridge.emit('external-failed', null);
  expect(notices).toEqual(['external-failed', 'external-failed']);
});

test('the database opened last is the one the backups concern', async () => {
  bridge = installFakeBridge((cmd) => (cmd === 'backup_run' ? { path: '/b/x', name: 'x', size: 1, createdAt: 2 } : null));
  const platform = await createDesktopPlatform('https://compte.example');
  await expect(platform.backup!.runNow()).rejects.toThrow('Aucune base ouverte sur cet appareil');
  await expect(platform.openStorage('a b')).rejects.toThrow('Nom de base refusé : ombrail-a b');
  await platform.openStorage('u1');
  await platform.openStorage('u2');
  await platform.backup!.runNow();
  expect(bridge.callsOf('backup_run')[0]?.args).toEqual({ name: 'ombrail-u2' });
});
