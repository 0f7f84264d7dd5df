// The one door to the PDF library: documents opened from an object address,
// pages drawn on a canvas at the device's pixel ratio, their text laid out
// selectable over it. The library and its worker load with the first PDF.
import type { PdfViewport } from './model';

type PdfJs = typeof import('pdfjs-dist');
type PdfPageProxy = Awaited<ReturnType<Awaited<ReturnType<PdfJs['getDocument']>['promise']>['getPage']>>;

export interface RenderTask {
  promise: Promise<unknown>;
  cancel(): void;
}

export interface PdfPageHandle {
  viewport(scale: number): PdfViewport;
  render(canvas: HTMLCanvasElement, viewport: PdfViewport): RenderTask;
  renderText(container: HTMLElement, viewport: PdfViewport): RenderTask;
}

export interface PdfDocumentHandle {
  pages: number;
  page(n: number): Promise<PdfPageHandle>;
  destroy(): void;
}

/**
 * The folder of the image decoders' script fallbacks, at the application's
 * own base (not the current route's), with the final "/" the library
 * requires: WebAssembly is never used, whatever the page's policy allows, so
 * the same code runs where compiling it is forbidden.
 */
export function decodersFolder(base: string = import.meta.env.BASE_URL, page: string = document.baseURI): string {
  return new URL(`${base.replace(/\/?$/, '/')}pdfjs/`, page).href;
}

// Some web views read streams without their async iterator; the library's
// page code iterates them.
function streamIteration(): void {
  const proto = ReadableStream.prototype as ReadableStream & { [Symbol.asyncIterator]?: unknown };
  if (typeof proto[Symbol.asyncIterator] === 'function') return;
  Object.defineProperty(proto, Symbol.asyncIterator, {
    configurable: true,
    writable: true,
    value: async function* iterate(this: ReadableStream) {
      const reader = this.getReader();
      try {
        for (;;) {
          const { done, value } = await reader.read();
          if (done) return;
          yield value;
        }
      } finally {
        reader.releaseLock();
      }
    },
  });
}

let library: Promise<PdfJs> | null = null;
/** One worker for the page's life: a source chosen does not wait for a worker to start. */
let worker: InstanceType<PdfJs['PDFWorker']> | null = null;

/** The library and its worker, once for the page's life; a failed load is tried again next time. */
function loadLibrary(): Promise<PdfJs> {
  library ??= Promise.all([import('pdfjs-dist'), import('pdfjs-dist/build/pdf.worker.min.mjs?url')]).then(
    ([pdfjs, worker]) => {
      streamIteration();
      // The worker is one of the application's own files, served from its own origin.
      pdfjs.GlobalWorkerOptions.workerSrc = new URL(worker.default, document.baseURI).href;
      return pdfjs;
    },
    (error: unknown) => {
      library = null;
      throw error;
    },
  );
  return library;
}

/**
 * Marks an element with the page it finished drawing, so that a page shown in
 * full is known from outside (tests, benchmarks) without reading its pixels
 * back; the mark goes as a new drawing starts.
 */
function markWhenDone(element: HTMLElement, pageNumber: number, promise: Promise<unknown>): Promise<unknown> {
  delete element.dataset.drawn;
  return promise.then((value) => {
    element.dataset.drawn = String(pageNumber);
    return value;
  });
}

function pageHandle(pdfjs: PdfJs, page: PdfPageProxy): PdfPageHandle {
  return {
    viewport: (scale) => page.getViewport({ scale }) as unknown as PdfViewport,
    render(canvas, viewport) {
      const ratio = window.devicePixelRatio || 1;
      canvas.width = Math.floor(viewport.width * ratio);
      canvas.height = Math.floor(viewport.height * ratio);
      canvas.style.width = `${viewport.width}px`;
      canvas.style.height = `${viewport.height}px`;
      const task = page.render({
        canvas,
        viewport: viewport as unknown as Parameters<PdfPageProxy['render']>[0]['viewport'],
        ...(ratio !== 1 ? { transform: [ratio, 0, 0, ratio, 0, 0] } : {}),
      });
      return { promise: markWhenDone(canvas, page.pageNumber, task.promise), cancel: () => task.cancel() };
    },
    renderText(container, viewport) {
      container.replaceChildren();
      const layer = new pdfjs.TextLayer({
        textContentSource: page.streamTextContent(),
        container,
        viewport: viewport as unknown as ConstructorParameters<PdfJs['TextLayer']>[0]['viewport'],
      });
      return { promise: markWhenDone(container, page.pageNumber, layer.render()), cancel: () => layer.cancel() };
    },
  };
}

/** Opens the document at an object address; XFA forms off, no WebAssembly, no script of the document ever run. */
export async function loadPdf(url: string): Promise<PdfDocumentHandle> {
  const pdfjs = await loadLibrary();
  if (worker === null || worker.destroyed) worker = new pdfjs.PDFWorker();
  const task = pdfjs.getDocument({ url, worker, useWasm: false, wasmUrl: decodersFolder(), enableXfa: false });
  const doc = await task.promise;
  return {
    pages: doc.numPages,
    page: async (n) => pageHandle(pdfjs, await doc.getPage(n)),
    destroy: () => void task.destroy(),
  };
}

/** A cancelled drawing is not a failure. */
export function isCancelled(error: unknown): boolean {
  const name = typeof error === 'object' && error !== null ? (error as { name?: unknown }).name : undefined;
  return name === 'RenderingCancelledException' || name === 'AbortException';
}
