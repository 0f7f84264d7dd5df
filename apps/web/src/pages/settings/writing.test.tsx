import { fireEvent, screen } from '@testing-library/react';
import { expect, test, vi } from 'vitest';
import type { Workspace } from '../../lib/workspace/workspace';
import { mountSettings } from './settings.fixture';
import { SettingsWritingPage } from './Writing';

const mount = async (sync: Partial<Workspace['sync']> = {}) => (await mountSettings(<SettingsWritingPage />, { sync }))!;

const type = (name: string, text: string) => fireEvent.change(document.querySelector(`input[name="${name}"]`)!, { target: { value: text } });

test('an out-of-range session saves nothing and shows the bounds; each valid entry is saved; a spaced goal reads whole; a cleared goal is none', async () => {
  const workspace = await mount();
  const stored = async () => {
    const { sessionMinutes, dailyGoal } = await workspace.preferences();
    return { sessionMinutes, dailyGoal };
  };
  const before = await stored();
  type('sessionMinutes', '130');
  expect(await screen.findByText(/^Entre 5 et 120\.$/)).toBeTruthy();
  expect(await stored()).toEqual(before);
  type('sessionMinutes', '12');
  await vi.waitFor(async () => expect((await stored()).sessionMinutes).toBe(12));
  type('sessionMinutes', '120');
  await vi.waitFor(async () => expect((await stored()).sessionMinutes).toBe(120));
  type('dailyGoal', '2 000');
  await vi.waitFor(async () => expect((await stored()).dailyGoal).toBe(2000));
  type('dailyGoal', '');
  await vi.waitFor(async () => expect((await stored()).dailyGoal).toBeNull());
});
