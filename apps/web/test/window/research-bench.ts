// The PDF viewer's figures inside the real window: the page of
// bench/research-page on a 300-page PDF, the viewer beside the PDF library
// alone on the same document, runs alternated in the same program as the
// Chromium half does. Prints one "BENCH <figure> <ms>" line per run
// (bench/research-window.mjs sets them side by side); the first run of each
// is a warm-up and is not printed.
import { longPdf } from '../../bench/research-page/long-pdf';
// Named, not imported for its effect alone: the package's modules have none, so a bare import is dropped from the build.
import { researchBench as bench, type Kind } from '../../bench/research-page/main';

const RUNS = 7;
const STEPS = 20;

const print = (figure: string, value: number) => console.log(`BENCH ${figure} ${value.toFixed(3)}`);
const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1]!;

function base64(bytes: Uint8Array): string {
  let text = '';
  for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  return btoa(text);
}

export async function runResearchBench(): Promise<void> {
  const host = document.createElement('div');
  host.id = 'root';
  document.body.replaceChildren(host);
  bench.prepare(base64(await longPdf()));
  for (let run = 0; run <= RUNS; run++) {
    for (const kind of ['bare', 'viewer'] as Kind[]) {
      const opened = await bench.open(kind);
      const steps: number[] = [];
      for (let step = 0; step < STEPS; step++) steps.push(await bench.next(kind));
      const zoomed = await bench.zoom(kind);
      bench.close();
      if (run === 0) continue;
      print(`${kind}_open_ms`, opened);
      print(`${kind}_next_ms`, median(steps));
      print(`${kind}_zoom_ms`, zoomed);
    }
  }
}
