// The one door to the PDF library: documents opened from an object address,
// pages drawn on a canvas at the device's pixel ratio, their text laid out
// selectable over it. The library and its worker load with the first PDF.
import type { PdfViewport } from './model';
import { followSelection } from './text-selection';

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
  /**
   * Draws page `n` at `scale` ahead, off screen, with its text read: showing
   * it next costs a copy. One page is kept ahead; asking for another drops
   * it, and so does drawing any other page or scale.
   */
  prepare(n: number, scale: number): void;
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

type TextContent = Awaited<ReturnType<PdfPageProxy['getTextContent']>>;

/**
 * A page drawn on a canvas of its own, out of the document: the library draws
 * a page over several frames, and each would repaint what lies around the
 * shown canvas; the shown canvas changes once, by a copy.
 */
interface Offscreen {
  canvas: HTMLCanvasElement;
  drawn: Promise<unknown>;
  cancel(): void;
}

/** A page drawn ahead at a scale, and its text read. */
interface Ahead extends Offscreen {
  page: number;
  scale: number;
  ratio: number;
  text: Promise<TextContent>;
}

/** What a drawing cancelled before its end rejects with, as the library's own do. */
class DrawingCancelled extends Error {
  override name = 'RenderingCancelledException';
}

/** Sizes the canvas for the viewport at the device's pixel ratio; gives the transform that ratio needs. */
function sizeCanvas(canvas: HTMLCanvasElement, viewport: PdfViewport): { transform?: number[] } {
  const ratio = window.devicePixelRatio || 1;
  canvas.width = Math.floor(viewport.width * ratio);
  canvas.height = Math.floor(viewport.height * ratio);
  canvas.style.width = `${viewport.width}px`;
  canvas.style.height = `${viewport.height}px`;
  return ratio !== 1 ? { transform: [ratio, 0, 0, ratio, 0, 0] } : {};
}

/** Draws the page, once `page` is there, on a canvas of its own. */
function drawOffscreen(page: Promise<PdfPageProxy>, scale: number): Offscreen {
  const canvas = document.createElement('canvas');
  let task: ReturnType<PdfPageProxy['render']> | null = null;
  let cancelled = false;
  const drawn = page.then((proxy) => {
    if (cancelled) throw new DrawingCancelled(`Drawing of page ${proxy.pageNumber} cancelled`);
    const viewport = proxy.getViewport({ scale });
    task = proxy.render({ canvas, viewport, ...sizeCanvas(canvas, viewport as unknown as PdfViewport) });
    return task.promise;
  });
  return {
    canvas,
    drawn,
    cancel() {
      cancelled = true;
      task?.cancel();
    },
  };
}

/**
 * Shows on `canvas` the page drawn off screen once it is ready. A page drawn
 * ahead (`again`) that failed is drawn once more rather than lost.
 */
function copyWhenDrawn(page: PdfPageProxy, off: Offscreen, canvas: HTMLCanvasElement, viewport: PdfViewport, again: boolean): RenderTask {
  let cancelled = false;
  let retry: Offscreen | null = null;
  let stop: (error: Error) => void = () => undefined;
  sizeCanvas(canvas, viewport);
  const stopped = new Promise<never>((_, reject) => (stop = reject));
  const copy = (from: Offscreen) => () => {
    if (!cancelled) canvas.getContext('2d', { alpha: false })?.drawImage(from.canvas, 0, 0);
  };
  const copied = off.drawn.then(copy(off), (error: unknown) => {
    if (cancelled || !again) throw error;
    retry = drawOffscreen(Promise.resolve(page), viewport.scale);
    return retry.drawn.then(copy(retry));
  });
  return {
    promise: Promise.race([copied, stopped]),
    cancel() {
      cancelled = true;
      off.cancel();
      retry?.cancel();
      stop(new DrawingCancelled(`Drawing of page ${page.pageNumber} cancelled`));
    },
  };
}

/** The text of a page read ahead, as a stream like the library's own; read again should that have failed. */
function textAhead(page: PdfPageProxy, text: Promise<TextContent>): ReadableStream<TextContent> {
  return new ReadableStream({
    async start(controller) {
      controller.enqueue(await text.catch(() => page.getTextContent()));
      controller.close();
    },
  });
}

function pageHandle(pdfjs: PdfJs, page: PdfPageProxy, takeAhead: (page: number, scale: number) => Ahead | null): PdfPageHandle {
  let text: Promise<TextContent> | null = null;
  return {
    viewport: (scale) => page.getViewport({ scale }) as unknown as PdfViewport,
    render(canvas, viewport) {
      const ahead = takeAhead(page.pageNumber, viewport.scale);
      text = ahead?.text ?? null;
      const task =
        ahead !== null
          ? copyWhenDrawn(page, ahead, canvas, viewport, true)
          : copyWhenDrawn(page, drawOffscreen(Promise.resolve(page), viewport.scale), canvas, viewport, false);
      return { promise: markWhenDone(canvas, page.pageNumber, task.promise), cancel: () => task.cancel() };
    },
    renderText(container, viewport) {
      container.replaceChildren();
      const layer = new pdfjs.TextLayer({
        textContentSource: text !== null ? textAhead(page, text) : page.streamTextContent(),
        container,
        viewport: viewport as unknown as ConstructorParameters<PdfJs['TextLayer']>[0]['viewport'],
      });
      let release = () => undefined as void;
      const laid = layer.render().then((value) => {
        release = followSelection(container);
        return value;
      });
      return {
        promise: markWhenDone(container, page.pageNumber, laid),
        cancel: () => {
          layer.cancel();
          release();
        },
      };
    },
  };
}

/** Opens the document at an object address; XFA forms off, no WebAssembly, no script of the document ever run. */
export async function loadPdf(url: string): Promise<PdfDocumentHandle> {
  const pdfjs = await loadLibrary();
  if (worker === null || worker.destroyed) worker = new pdfjs.PDFWorker();
  const task = pdfjs.getDocument({ url, worker, useWasm: false, wasmUrl: decodersFolder(), enableXfa: false });
  const doc = await task.promise;
  let ahead: Ahead | null = null;
  const dropAhead = () => {
    ahead?.cancel();
    ahead = null;
  };
  // The page drawn ahead serves one drawing of that page at that scale; it is
  // handed over whole (a drawing under way included), never shared. Another
  // page or scale asked for drops it: the page to show comes first, and the
  // one ahead of it is asked for again once that is shown.
  const takeAhead = (n: number, scale: number): Ahead | null => {
    const ready = ahead;
    if (ready === null) return null;
    if (ready.page !== n || ready.scale !== scale || ready.ratio !== (window.devicePixelRatio || 1)) {
      dropAhead();
      return null;
    }
    ahead = null;
    return ready;
  };
  return {
    pages: doc.numPages,
    page: async (n) => pageHandle(pdfjs, await doc.getPage(n), takeAhead),
    prepare(n, scale) {
      if (ahead !== null && ahead.page === n && ahead.scale === scale && ahead.ratio === (window.devicePixelRatio || 1)) return;
      dropAhead();
      if (!Number.isInteger(n) || n < 1 || n > doc.numPages) return;
      const page = doc.getPage(n);
      const text = page.then((proxy) => proxy.getTextContent());
      const off = drawOffscreen(page, scale);
      // Whoever takes the page handles its failures; one never taken fails silently.
      off.drawn.catch(() => undefined);
      text.catch(() => undefined);
      ahead = { ...off, page: n, scale, ratio: window.devicePixelRatio || 1, text };
    },
    destroy() {
      dropAhead();
      void task.destroy();
    },
  };
}

/** A cancelled drawing is not a failure. */
export function isCancelled(error: unknown): boolean {
  const name = typeof error === 'object' && error !== null ? (error as { name?: unknown }).name : undefined;
  return name === 'RenderingCancelledException' || name === 'AbortException';
}
