// Focus mode's figures inside the real window: the page of bench/focus on a
// 20,000-word scene beside a bare Tiptap + Yjs editor on the same text, in the
// same program. Prints "BENCH <figure> <ms>" lines (bench/focus-window.mjs
// sets them side by side). The first opening of the program's life is the
// cold one: `bareFirst` says which of the two pays it.
// Imported by name: the package marks no module as run for its effects alone, so a bare import would be dropped from the build.
import { focusBench as bench } from '../../bench/focus/page';

const WARM_OPENS = 5;
const WARM_UP = 100;
const KEYS = 500;

const print = (figure: string, value: number) => console.log(`BENCH ${figure} ${value.toFixed(3)}`);
const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1]!;

export async function runFocusBench(bareFirst: boolean): Promise<void> {
  await bench.setup();
  if (bareFirst) {
    print('bare_open_cold_ms', await bench.openBare());
    bench.closeBare();
    return;
  }
  print('focus_open_cold_ms', await bench.openFocus());
  await bench.leaveFocus();
  await bench.openBare();
  bench.closeBare();
  const focus: number[] = [];
  const bare: number[] = [];
  for (let run = 0; run < WARM_OPENS; run++) {
    focus.push(await bench.openFocus());
    await bench.leaveFocus();
    bare.push(await bench.openBare());
    bench.closeBare();
  }
  print('focus_open_warm_ms', median(focus));
  print('bare_open_warm_ms', median(bare));
  for (const [name, keys] of [['focus', await bench.keysFocus(WARM_UP, KEYS)], ['bare', await bench.keysBare(WARM_UP, KEYS)]] as const) {
    print(`${name}_key_dispatch_p50_ms`, keys.dispatch.p50);
    print(`${name}_key_dispatch_p95_ms`, keys.dispatch.p95);
    print(`${name}_key_paint_p50_ms`, keys.paint.p50);
    print(`${name}_key_paint_p95_ms`, keys.paint.p95);
  }
}
