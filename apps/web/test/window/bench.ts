// Figures of the desktop build inside the real window: the round trip of a
// small select through the page's driver; then a research PDF of 50 MiB
// written and read back through the page's own SQLite store, one run per
// call of `window.largeValueRun` from the runner's standard input, so that
// the runner alternates it with raw SQLite on the same machine.
import { SqliteStorage } from '@ombrail/storage';
import { createIpcDriver } from '../../src/lib/platform';

const LARGE = 50 * 1024 * 1024;
const ASSET = 'bench-pdf';

const print = (figure: string, value: number) => console.log(`BENCH ${figure} ${value.toFixed(3)}`);

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

export async function runBench(): Promise<void> {
  const driver = createIpcDriver('bench');
  await driver.batch([
    { sql: 'CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, title TEXT)' },
    { sql: "INSERT INTO t (title) VALUES ('un'), ('deux'), ('trois')" },
  ]);
  // The page's clock is coarse: each sample is the mean of a block of calls.
  const samples: number[] = [];
  for (let block = 0; block < 41; block += 1) {
    const start = performance.now();
    for (let i = 0; i < 50; i += 1) await driver.select('SELECT id, title FROM t WHERE id = ?', [2]);
    samples.push((performance.now() - start) / 50);
  }
  print('select_p50_ms', median(samples));

  const store = new SqliteStorage(createIpcDriver('bench-store'));
  // The schema is made by the store's first call, before any timed run.
  await store.getAsset(ASSET);
  const bytes = new Uint8Array(LARGE);
  for (let i = 0; i < LARGE; i += 65536) crypto.getRandomValues(bytes.subarray(i, i + 65536));
  const largeValueRun = async (): Promise<{ write: number; read: number }> => {
    let start = performance.now();
    await store.putAsset({
      id: ASSET,
      projectId: 'bench',
      kind: 'pdf',
      name: 'source.pdf',
      mime: 'application/pdf',
      size: LARGE,
      data: bytes,
      uploaded: false,
      createdAt: Date.now(),
    });
    const write = performance.now() - start;
    start = performance.now();
    const back = await store.getAsset(ASSET);
    const read = performance.now() - start;
    const data = back?.data;
    if (!data || data.length !== LARGE || data[0] !== bytes[0] || data[LARGE - 1] !== bytes[LARGE - 1]) {
      throw new Error('the large value did not come back whole');
    }
    return { write, read };
  };
  Object.assign(window, { largeValueRun });
  console.log('BENCH large_ready 1');
}

