// A binder too long to draw every row, in the signed-in frame's binder
// column, for the window journeys: scrolled far down as a writer wheels it,
// it must stay where it was put and draw the rows there.
import { I18nProvider } from '@ombrail/i18n/react';
import { AppShell, type BinderNode } from '@ombrail/ui';
import { createRoot } from 'react-dom/client';

const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));

/** Where the scroll box stands once the rows at `top` are drawn, or after two seconds of frames. */
export interface LongBinderScroll {
  /** The box's scroll position asked for, and the one it kept. */
  asked: number;
  kept: number;
  /** Rows drawn, out of the rows shown. */
  drawn: number;
  rows: number;
  /** The title of the row in the middle of the box, and the one that belongs there. */
  middle: string | null;
  expected: string;
}

/**
 * Mounts a manuscript of `scenes` scenes in the binder column (1,440×900, the
 * first row focused as after a click), scrolls the column to `fraction` of its
 * height, and reports what it shows; then takes it away.
 */
export async function scrollLongBinder(scenes: number, fraction: number): Promise<LongBinderScroll> {
  const holder = document.createElement('div');
  holder.style.cssText = 'position:fixed;top:0;left:0;width:1440px;height:900px;z-index:2147483647';
  document.body.append(holder);
  const root = createRoot(holder);
  const children = Array.from({ length: scenes }, (_, i): BinderNode => ({ id: `s${i}`, title: `Scène ${i + 1}`, type: 'scene' }));
  const tree: BinderNode[] = [{ id: 'm', title: 'Manuscrit', type: 'manuscript', open: true, children }];
  root.render(
    <I18nProvider locale="fr">
      <div className="om-root">
        <AppShell tree={tree} binderActive="s0" project="Long" />
      </div>
    </I18nProvider>,
  );
  try {
    const rowOf = (id: string) => holder.querySelector<HTMLElement>(`.om-app-binder [role="treeitem"][data-id="${id}"]`);
    while (!rowOf('s0')) await frame();
    rowOf('s0')!.focus();
    for (let i = 0; i < 3; i += 1) await frame();

    const box = holder.querySelector<HTMLElement>('.om-app-binder')!;
    const asked = Math.round(box.scrollHeight * fraction);
    box.scrollTop = asked;
    const view = box.getBoundingClientRect();
    const middle = () => {
      const row = document.elementFromPoint(view.left + view.width / 2, view.top + view.height / 2)?.closest<HTMLElement>('[role="treeitem"]');
      return row?.querySelector('.om-bnode-title')?.textContent ?? null;
    };
    for (let i = 0; i < 120 && middle() === null; i += 1) await frame();
    for (let i = 0; i < 3; i += 1) await frame();

    // The row that belongs in the middle of the view at the position asked for.
    const list = box.querySelector<HTMLElement>('[role="tree"]')!;
    const rowHeight = rowOf('s0')!.offsetHeight;
    const rowsTop = list.getBoundingClientRect().top - view.top + box.scrollTop + parseFloat(getComputedStyle(list).paddingTop);
    const at = Math.floor((asked + view.height / 2 - rowsTop) / rowHeight);
    return {
      asked,
      kept: box.scrollTop,
      drawn: list.querySelectorAll('[role="treeitem"]').length,
      rows: scenes + 1,
      middle: middle(),
      expected: at === 0 ? 'Manuscrit' : `Scène ${at}`,
    };
  } finally {
    root.unmount();
    holder.remove();
  }
}
