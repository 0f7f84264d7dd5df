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

declare global {
  interface Window {
    researchBench: {
      prepare(base64: string): void;
      open(kind: Kind): Promise<number>;
      next(kind: Kind): Promise<number>;
      zoom(kind: Kind): Promise<number>;
      close(): void;
    };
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

/** Resolves at the first frame where the viewer shows page `n` drawn at `width` pixels (any width when 0). */
async function viewerShows(n: number, width = 0): Promise<void> {
  for (;;) {
    await frame();
    const canvas = host.querySelector<HTMLCanvasElement>('.om-pdf-page canvas');
    const text = host.querySelector('.om-pdf-text')?.textContent ?? '';
    if (canvas && text.includes(`[${n}]`) && (width === 0 || canvas.width === width) && inked(canvas)) return;
  }
}

function render(scaleKey = 0) {
  root!.render(
    <I18nProvider locale="fr">
      <PdfViewer key={scaleKey} url={url} title="Bench" page={page} onPageChange={(p) => ((page = p), render())} quotes={[]} activeQuoteId={null} onExtract={() => undefined} />
    </I18nProvider>,
  );
}

async function bareDraw(n: number): Promise<void> {
  const handle = await bare!.doc.page(n);
  const viewport = handle.viewport(bare!.scale);
  await Promise.all([handle.render(bare!.canvas, viewport).promise, handle.renderText(bare!.layer, viewport).promise]);
}

window.researchBench = {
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
      await viewerShows(1);
    } else {
      const canvas = document.createElement('canvas');
      const layer = document.createElement('div');
      host.append(canvas, layer);
      bare = { doc: await loadPdf(url), canvas, layer, scale: 1.25 };
      await bareDraw(1);
      await frame();
    }
    return performance.now() - start;
  },
  async next(kind) {
    const start = performance.now();
    page += 1;
    if (kind === 'viewer') {
      host.querySelector<HTMLButtonElement>('button[aria-label="Page suivante"]')!.click();
      await viewerShows(page);
    } else {
      await bareDraw(page);
      await frame();
    }
    return performance.now() - start;
  },
  async zoom(kind) {
    const start = performance.now();
    if (kind === 'viewer') {
      host.querySelector<HTMLButtonElement>('button[aria-label="Agrandir"]')!.click();
      await viewerShows(page, Math.floor(PAGE_WIDTH * 1.5 * (window.devicePixelRatio || 1)));
    } else {
      bare!.scale = 1.5;
      await bareDraw(page);
      await frame();
    }
    return performance.now() - start;
  },
  close() {
    root?.unmount();
    root = null;
    bare?.doc.destroy();
    bare = null;
    host.replaceChildren();
  },
};
