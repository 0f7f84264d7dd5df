// The editor page's figures inside the real window: the measures the
// Chromium benchmark takes, printed as "BENCH <figure> <value>" lines for
// measure.py. The application's own screen is hidden meanwhile.
import { createEditorBench } from '../../bench/editor-page/editor-bench';

const WORDS = 20_000;
const SWITCHES = 10;
const KEYS = 500;
const WARM_UP = 50;

const print = (figure: string, value: number) => console.log(`BENCH ${figure} ${value.toFixed(3)}`);

function printFigures(name: string, values: number[]): void {
  const sorted = [...values].sort((a, b) => a - b);
  print(`${name}_p50_ms`, sorted[sorted.length >> 1]!);
  print(`${name}_p95_ms`, sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.95))]!);
}

export async function runEditorBench(): Promise<void> {
  document.getElementById('root')?.style.setProperty('display', 'none');
  const host = document.createElement('div');
  host.style.cssText = 'height: 100vh';
  const side = document.createElement('div');
  side.style.cssText = 'position: absolute; top: 0; left: 0; width: 800px';
  document.body.append(host, side);
  const bench = createEditorBench(host, side);

  const redraw = await bench.binderRedraw(40);
  printFigures('binder_bare_commit', redraw.bare.frame);
  printFigures('binder_project_commit', redraw.project.frame);
  printFigures('binder_bare_move_commit', redraw.bareMoves.frame);
  printFigures('binder_project_move_commit', redraw.projectMoves.frame);
  const opens: number[] = [];
  for (let i = 0; i < SWITCHES; i += 1) opens.push(await bench.bareOpen(WORDS));
  printFigures('editor_bare_open', opens);
  const switches: number[] = [];
  for (let i = 0; i < SWITCHES; i += 1) switches.push(await bench.bareSwitch(WORDS));
  printFigures('editor_bare_switch', switches);
  printFigures('editor_bare_key', (await bench.bareKeys(WORDS, KEYS, WARM_UP)).frame);

  await bench.prepare(WORDS, SWITCHES + 2);
  const cold: number[] = [];
  for (let i = 1; i <= SWITCHES; i += 1) cold.push(await bench.switchTo(i));
  printFigures('editor_switch_cold', cold);
  const warm: number[] = [];
  for (let i = 0; i < SWITCHES; i += 1) warm.push(await bench.switchTo(i % 2 === 0 ? SWITCHES - 1 : SWITCHES));
  printFigures('editor_switch_warm', warm);
  printFigures('editor_page_key', (await bench.pageKeys(KEYS, WARM_UP)).frame);
  printFigures('focus_page_key', (await bench.focusKeys(KEYS, WARM_UP)).frame);
}
