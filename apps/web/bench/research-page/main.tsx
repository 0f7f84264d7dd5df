// Measures of the PDF viewer in the browser, each beside the PDF library
// alone on the same document in the same run: the source chosen → its first
// page drawn, the next page, and a zoom step.
import '@ombrail/tokens/tokens.css';
import '@ombrail/ui/ombrail.css';
import '../../src/pages/research/research.css';
import { I18nProvider } from '@ombrail/i18n/react';
import { createRoot, type Root } from 'react-dom/client';
import { PdfViewer } from '../../src/pages/research/PdfViewer';
import { loadPdf, type PdfDocumentHandle } from '../../src/pages/research/pdf';

export interface ResearchBench {
  prepare(base64: string): void;
  open(kind: Kind): Promise<number>;
  next(kind: Kind): Promise<number>;
  zoom(kind: Kind): Promise<number>;
  close(): void;
}

declare global {
  interface Window {
    researchBench: ResearchBench;
  }
}

export type Kind = 'bare' | 'viewer';

/** The benchmark's pages are 400 points wide. */
const PAGE_WIDTH = 400;

let url = '';
let root: Root | null = null;
let host: HTMLElement;
let page = 1;
let bare: { doc: PdfDocumentHandle; canvas: HTMLCanvasElement; layer: HTMLDivElement; scale: number } | null = null;

const frame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

/** Some ink drawn on the canvas. */
function inked(canvas: HTMLCanvasElement): boolean {
  if (canvas.width === 0) return false;
  const data = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data;
  for (let i = 0; i < data.length; i += 4) if (data[i + 3]! > 0 && data[i]! < 100) return true;
  return false;
}

/** Page `n` finished drawing, canvas and text, at `width` pixels (any width when 0): the marks the PDF door leaves. */
function marked(canvas: HTMLCanvasElement | null, layer: HTMLElement | null, n: number, width: number): boolean {
  return canvas !== null && layer !== null && canvas.dataset.drawn === String(n) && layer.dataset.drawn === String(n) && (width === 0 || canvas.width === width);
}

/**
 * Resolves at the first frame where page `n` is shown drawn. Both sides are
 * watched alike, by the marks alone, so that neither pays a pixel readback
 * the other does not; the ink and the page's own text are checked once the
 * clock has stopped (see `checkShown`).
 */
async function shows(side: () => { canvas: HTMLCanvasElement | null; layer: HTMLElement | null }, n: number, width = 0): Promise<void> {
  for (;;) {
    await frame();
    const { canvas, layer } = side();
    if (marked(canvas, layer, n, width)) return;
  }
}

const viewerSide = () => ({ canvas: host.querySelector<HTMLCanvasElement>('.om-pdf-page canvas'), layer: host.querySelector<HTMLElement>('.om-pdf-text') });
const bareSide = () => ({ canvas: bare?.canvas ?? null, layer: bare?.layer ?? null });
const sideOf = (kind: Kind) => (kind === 'viewer' ? viewerSide : bareSide);

/** A page called drawn shows ink and names itself in its text: otherwise the figure is void. */
function checkShown(kind: Kind, n: number): void {
  const { canvas, layer } = sideOf(kind)();
  if (!canvas || !inked(canvas) || !(layer?.textContent ?? '').includes(`[${n}]`)) throw new Error(`${kind}: page ${n} marked drawn but not shown`);
}

function render(scaleKey = 0) {
  root!.render(
    <I18nProvider locale="fr">
      <PdfViewer key={scaleKey} url={url} title="Bench" page={page} onPageChange={(p) => ((page = p), render())} quotes={[]} activeQuoteId={null} onExtract={() => undefined} />
    </I18nProvider>,
  );
}

/** Starts drawing page `n` on the bare side; its end is watched by `shows`, as the viewer's is. */
function bareDraw(n: number): void {
  void bare!.doc.page(n).then((handle) => {
    const viewport = handle.viewport(bare!.scale);
    return Promise.all([handle.render(bare!.canvas, viewport).promise, handle.renderText(bare!.layer, viewport).promise]);
  }).catch((error: unknown) => console.error(error));
}

export const researchBench: ResearchBench = {
  prepare(base64) {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    url = URL.createObjectURL(new Blob([bytes], { type: 'application/pdf' }));
    host = document.getElementById('root')!;
  },
  async open(kind) {
    const start = performance.now();
    page = 1;
    if (kind === 'viewer') {
      root = createRoot(host);
      render();
    } else {
      const canvas = document.createElement('canvas');
      const layer = document.createElement('div');
      host.append(canvas, layer);
      bare = { doc: await loadPdf(url), canvas, layer, scale: 1.25 };
      bareDraw(1);
    }
    await shows(sideOf(kind), 1);
    const took = performance.now() - start;
    checkShown(kind, 1);
    return took;
  },
  async next(kind) {
    const start = performance.now();
    page += 1;
    if (kind === 'viewer') host.querySelector<HTMLButtonElement>('button[aria-label="Page suivante"]')!.click();
    else bareDraw(page);
    await shows(sideOf(kind), page);
    const took = performance.now() - start;
    checkShown(kind, page);
    return took;
  },
  async zoom(kind) {
    const start = performance.now();
    if (kind === 'viewer') host.querySelector<HTMLButtonElement>('button[aria-label="Agrandir"]')!.click();
    else {
      bare!.scale = 1.5;
      bareDraw(page);
    }
    await shows(sideOf(kind), page, Math.floor(PAGE_WIDTH * 1.5 * (window.devicePixelRatio || 1)));
    const took = performance.now() - start;
    checkShown(kind, page);
    return took;
  },
  close() {
    root?.unmount();
    root = null;
    bare?.doc.destroy();
    bare = null;
    host.replaceChildren();
  },
};
// The Chromium half drives the page through the window.
window.researchBench = researchBench;
