// Keeps a mouse selection in a PDF text layer where the pointer is. The
// layer's glyph runs are placed one by one with gaps between them; a pointer
// over a gap hits the layer itself, and WebKit (as Chromium before 148) then
// puts the selection's moving end at the layer's start: a drag selects from
// the top of the page to the line above the pointer. While a selection is
// made, a blank block under the runs covers the whole layer (the style sheet's
// `.selecting .endOfContent`) and is moved just after the selection's moving
// end, so that a gap resolves to where the selection already is.

const LAYER = '.om-pdf-text';
const layers = new Map<HTMLElement, HTMLElement>();
let listening = false;

function reset(end: HTMLElement, layer: HTMLElement): void {
  layer.append(end);
  end.style.width = '';
  end.style.height = '';
  layer.classList.remove('selecting');
}

const resetAll = () => layers.forEach(reset);

/** Whether the engine keeps the selection in place by itself (Firefox, Chromium from 148). */
function selfPlacing(layer: HTMLElement): boolean {
  if (getComputedStyle(layer).getPropertyValue('-moz-user-select') === 'none') return true;
  const chromium = /\bChrome\/(\d+)\b/.exec(navigator.userAgent)?.[1];
  return chromium !== undefined && Number(chromium) >= 148;
}

let engineFollows: boolean | undefined;
let previous: Range | null = null;

function onSelectionChange(): void {
  const selection = document.getSelection();
  if (!selection || selection.rangeCount === 0) return resetAll();
  const range = selection.getRangeAt(0);
  for (const [layer, end] of layers) {
    if (range.intersectsNode(layer)) layer.classList.add('selecting');
    else reset(end, layer);
  }
  const first = layers.keys().next();
  if (first.done) return;
  engineFollows ??= selfPlacing(first.value);
  if (engineFollows) return;
  // The end that moved since the last change is the one under the pointer.
  const startMoved =
    previous !== null && (range.compareBoundaryPoints(Range.END_TO_END, previous) === 0 || range.compareBoundaryPoints(Range.START_TO_END, previous) === 0);
  previous = range.cloneRange();
  let anchor: Node | null = startMoved ? range.startContainer : range.endContainer;
  if (anchor.nodeType === Node.TEXT_NODE) anchor = anchor.parentNode;
  // An end at the very start of a run belongs after the run before it.
  if (!startMoved && range.endOffset === 0 && anchor !== null) {
    do {
      while (anchor !== null && anchor.previousSibling === null) anchor = anchor.parentNode;
      anchor = anchor?.previousSibling ?? null;
    } while (anchor !== null && anchor.childNodes.length === 0);
  }
  if (!(anchor instanceof Element) || anchor.parentElement === null) return;
  const layer = anchor.parentElement.closest<HTMLElement>(LAYER);
  const end = layer ? layers.get(layer) : undefined;
  if (!layer || !end || end === anchor) return;
  end.style.width = layer.style.width;
  end.style.height = layer.style.height;
  anchor.parentElement.insertBefore(end, startMoved ? anchor : anchor.nextSibling);
}

function listen(): void {
  if (listening) return;
  listening = true;
  let pointerDown = false;
  document.addEventListener('pointerdown', () => (pointerDown = true));
  document.addEventListener('pointerup', () => {
    pointerDown = false;
    previous = null;
    resetAll();
  });
  window.addEventListener('blur', () => {
    pointerDown = false;
    resetAll();
  });
  document.addEventListener('keyup', () => {
    if (!pointerDown) resetAll();
  });
  document.addEventListener('selectionchange', onSelectionChange);
}

/**
 * Gives a text layer drawn into `layer` its blank end block and follows the
 * selections made in it; the answer stops following this drawing of it.
 */
export function followSelection(layer: HTMLElement): () => void {
  const end = document.createElement('div');
  end.className = 'endOfContent';
  layer.append(end);
  layers.set(layer, end);
  listen();
  const onDown = () => layer.classList.add('selecting');
  layer.addEventListener('mousedown', onDown);
  return () => {
    layer.removeEventListener('mousedown', onDown);
    if (layers.get(layer) === end) layers.delete(layer);
    layer.classList.remove('selecting');
    end.remove();
  };
}
