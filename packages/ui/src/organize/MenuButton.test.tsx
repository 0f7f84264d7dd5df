import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MenuButton } from './MenuButton';

afterEach(cleanup);

describe('MenuButton', () => {
  const setup = (portal = false) => {
    const events: string[] = [];
    const outer = vi.fn();
    render(
      <div onKeyDown={outer}>
        <MenuButton
          icon="plus"
          label="Ajouter"
          portal={portal}
          items={[
            { label: 'Scène', onSelect: () => events.push(`scene, open ${screen.queryByRole('menu') !== null}`) },
            '-',
            { label: 'Chapitre' },
            { label: 'Partie' },
          ]}
        />
        <button type="button">Ailleurs</button>
      </div>,
    );
    const button = screen.getByRole('button', { name: 'Ajouter' });
    fireEvent.click(button);
    return { button, events, outer };
  };
  const focusedText = () => document.activeElement?.textContent;

  it.each([false, true])('moves through the items with wrapping (portal %s)', (portal) => {
    const { button } = setup(portal);
    expect([button.getAttribute('aria-expanded'), button.getAttribute('aria-controls')]).toEqual(['true', screen.getByRole('menu').id]);
    expect(focusedText()).toBe('Scène');
    const steps: [string, string][] = [['ArrowUp', 'Partie'], ['ArrowDown', 'Scène'], ['ArrowDown', 'Chapitre'], ['End', 'Partie'], ['Home', 'Scène']];
    for (const [key, text] of steps) {
      fireEvent.keyDown(document.activeElement!, { key });
      expect([key, focusedText()]).toEqual([key, text]);
    }
  });

  it('Escape closes only the menu and gives the focus back to the button', () => {
    const { button, outer } = setup();
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(button);
    expect(outer).not.toHaveBeenCalled();
  });

  it('an action closes the menu before it runs; a press outside closes without moving the focus', () => {
    const { button, events } = setup();
    fireEvent.click(screen.getByRole('menuitem', { name: 'Scène' }));
    expect(events).toEqual(['scene, open false']);
    expect(document.activeElement).toBe(button);
    fireEvent.click(button);
    fireEvent.pointerDown(screen.getByRole('button', { name: 'Ailleurs' }));
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).not.toBe(button);
  });
});
