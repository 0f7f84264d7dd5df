import type { ReactElement } from 'react';
import { createRoot } from 'react-dom/client';
import { Skeleton } from '../../src';
import { KeysGallery } from './keys';
import { Specimen } from './specimen';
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
};

const Page = PAGES[location.hash] ?? Specimen;
createRoot(document.getElementById('root')!).render(<Page />);
