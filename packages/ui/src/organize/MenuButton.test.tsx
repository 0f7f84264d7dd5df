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

  // A window of 1,024×700 and a menu of 220×170: the end-aligned menu of a
  // button near the window's start moves along, and one near its bottom opens
  // above; placed by the time the click is handled, so never drawn elsewhere.
  it.each([
    ['room everywhere', { left: 500, right: 532, top: 100, bottom: 132 }, { left: 312, top: 136 }],
    ['near the start', { left: 60, right: 92, top: 100, bottom: 132 }, { left: 4, top: 136 }],
    ['near the bottom', { left: 500, right: 532, top: 600, bottom: 632 }, { left: 312, top: 426 }],
  ])('keeps a top-level menu whole in the window (%s)', (_case, box, expected) => {
    const isMenu = (element: HTMLElement) => element.getAttribute('role') === 'menu';
    const rectOf = HTMLElement.prototype.getBoundingClientRect;
    const spies = [
      vi.spyOn(document.documentElement, 'clientWidth', 'get').mockReturnValue(1024),
      vi.spyOn(document.documentElement, 'clientHeight', 'get').mockReturnValue(700),
      vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
        if (!isMenu(this) && this.tagName !== 'SPAN') return rectOf.call(this);
        const own = isMenu(this) ? { left: 0, top: 0, right: 220, bottom: 170 } : box;
        return { ...own, x: own.left, y: own.top, width: own.right - own.left, height: own.bottom - own.top } as DOMRect;
      }),
    ];
    try {
      render(<MenuButton icon="plus" label="Ajouter" align="end" portal items={[{ label: 'Scène' }]} />);
      fireEvent.click(screen.getByRole('button', { name: 'Ajouter' }));
      const style = screen.getByRole('menu').style;
      expect([style.opacity, style.position, style.left, style.top, document.activeElement?.textContent]).toEqual([
        '',
        'fixed',
        `${expected.left}px`,
        `${expected.top}px`,
        'Scène',
      ]);
    } finally {
      for (const spy of spies) spy.mockRestore();
    }
  });

  it('a top-level menu opens at the root of the screen the button lies in, out of its clipping box', () => {
    render(
      <div className="om-root" data-testid="root">
        <section style={{ overflow: 'hidden' }}>
          <MenuButton icon="plus" label="Ajouter" portal items={[{ label: 'Scène' }]} />
        </section>
      </div>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Ajouter' }));
    expect(screen.getByRole('menu').parentElement).toBe(screen.getByTestId('root'));
    expect(document.activeElement?.textContent).toBe('Scène');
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
