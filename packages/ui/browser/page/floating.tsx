import type { CSSProperties } from 'react';
import { BarChart, MenuButton, ParagraphStyleSelect, Tooltip } from '../../src';

const corner = (place: CSSProperties): CSSProperties => ({ position: 'fixed', ...place });

/**
 * One floating element against each edge of the window: a menu in the
 * bottom right corner, the paragraph style menu at the bottom, a tooltip at
 * the top right, a chart at the top left whose last bar reaches its top, and
 * a menu in the flow against the right edge. None has room on its usual side.
 */
export function FloatingGallery() {
  return (
    <div className="om-root" style={{ height: '100vh' }}>
      <div id="corner-menu" style={corner({ right: 8, bottom: 8 })}>
        <MenuButton icon="more-horizontal" label="Actions" portal items={[{ label: 'Renommer' }, { label: 'Dupliquer' }, { label: 'Supprimer' }]} />
      </div>
      <div id="style-select" style={corner({ left: 8, bottom: 8 })}>
        <ParagraphStyleSelect value="normal" onSelect={() => undefined} />
      </div>
      <div id="chart" style={corner({ left: 8, top: 0, width: 260 })}>
        <BarChart title="Mots" labels={['lun.', 'mar.', 'mer.']} data={[200, 400, 1200]} />
      </div>
      <div id="inline-menu" style={corner({ right: 8, top: 120 })}>
        <MenuButton icon="plus" label="Plus" items={[{ label: 'Couper' }, { label: 'Coller à la fin du chapitre' }]} />
      </div>
      <div id="tip" style={corner({ right: 8, top: 8 })}>
        <Tooltip label="Bientôt disponible dans une prochaine version">
          <button type="button">Importer</button>
        </Tooltip>
      </div>
    </div>
  );
}
