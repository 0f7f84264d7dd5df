import type { ReactElement } from 'react';
import { createRoot } from 'react-dom/client';
import { OptionCard, Skeleton } from '../../src';
import { FloatingGallery } from './floating';
import { KeysGallery } from './keys';
import { CorkboardGallery, PlanLayouts } from './organize';
import { OrganizeBench } from './organize-bench';
import { PanelsGallery } from './panels';
import { Specimen } from './specimen';
import { BinderGallery, MenusGallery, ShellsGallery } from './studio';
import { BinderBench } from './bench';
import { AuthGallery, ScreenGallery, ShellGallery } from './templates';
import './styles.css';

/** Probes for the width rules: the same markup inside roots of the given widths. */
function Widths() {
  return (
    <div>
      {[700, 1000, 1300].map((width) => (
        <div key={width} className="om-root" style={{ width }} data-width={width}>
          <span className="om-hide-sm">narrow hides</span>
          <span className="om-hide-md">medium hides</span>
        </div>
      ))}
      <Skeleton />
      <span className="om-caret" />
      <div className="om-root">
        <OptionCard name="kind" value="novel" title="Roman" />
        <OptionCard name="kind" value="stories" title="Nouvelles" />
        <table className="om-table">
          <tbody>
            <tr aria-selected="false">
              <td>Marquée</td>
            </tr>
            <tr>
              <td>Libre</td>
            </tr>
          </tbody>
        </table>
      </div>
    </div>
  );
}

const PAGES: Record<string, () => ReactElement> = {
  '#specimen': Specimen,
  '#widths': Widths,
  '#auth': AuthGallery,
  '#screen': ScreenGallery,
  '#keys': KeysGallery,
  '#shell': ShellGallery,
  '#binder': BinderGallery,
  '#shells': ShellsGallery,
  '#menus': MenusGallery,
  '#floating': FloatingGallery,
  '#bench': BinderBench,
  '#panels': PanelsGallery,
  '#corkboard': CorkboardGallery,
  '#plan': PlanLayouts,
  '#organize-bench': OrganizeBench,
};

const Page = PAGES[location.hash] ?? Specimen;
createRoot(document.getElementById('root')!).render(<Page />);
