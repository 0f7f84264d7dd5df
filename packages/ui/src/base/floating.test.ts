import { describe, expect, it } from 'vitest';
import { floatingPlace, type FloatingPlacement, type ScreenBox } from './floating';

// A 1,000×600 window; a 40×20 button somewhere in it; gap 4.
const area = { width: 1000, height: 600 };
const button = (left: number, top: number): ScreenBox => ({ left, top, right: left + 40, bottom: top + 20 });

describe('floatingPlace', () => {
  it.each<[string, ScreenBox, { width: number; height: number }, FloatingPlacement, { top: number; left: number }]>([
    ['room below: under the anchor, against its start', button(100, 100), { width: 200, height: 150 }, 'bottom-start', { top: 124, left: 100 }],
    ['no room below: above the anchor', button(100, 500), { width: 200, height: 150 }, 'bottom-start', { top: 346, left: 100 }],
    ['against the right edge: moved left to keep the margin', button(900, 100), { width: 200, height: 150 }, 'bottom-start', { top: 124, left: 796 }],
    ['end alignment: its end edge under the anchor’s', button(500, 100), { width: 200, height: 150 }, 'bottom-end', { top: 124, left: 340 }],
    ['end alignment against the left edge: moved right', button(20, 100), { width: 200, height: 150 }, 'bottom-end', { top: 124, left: 4 }],
    ['top: above, centred on the anchor', button(500, 100), { width: 60, height: 24 }, 'top', { top: 72, left: 490 }],
    ['top without room above: below instead', button(500, 10), { width: 60, height: 24 }, 'top', { top: 34, left: 490 }],
    ['top at the left edge: moved right', button(0, 100), { width: 60, height: 24 }, 'top', { top: 72, left: 4 }],
    ['just fits below: stays there', button(100, 100), { width: 200, height: 472 }, 'bottom-start', { top: 124, left: 100 }],
    ['no room on either side: the roomier one, moved into the window', button(100, 250), { width: 200, height: 400 }, 'bottom-start', { top: 196, left: 100 }],
    ['taller than the window: its top edge in view', button(100, 500), { width: 200, height: 800 }, 'bottom-start', { top: 4, left: 100 }],
    ['wider than the window: its start edge in view', button(100, 100), { width: 1200, height: 100 }, 'bottom-start', { top: 124, left: 4 }],
    ['anchor scrolled out above: the box goes with it', button(100, -200), { width: 200, height: 150 }, 'bottom-start', { top: -176, left: 100 }],
  ])('%s', (_, anchor, size, placement, expected) => {
    expect(floatingPlace(anchor, size, area, placement, 4)).toEqual(expected);
  });
});
