// Figures of the desktop build inside the real window: the round trip of a
// small select through the page's driver, and a 50 MiB value written and
// read back through it.
import { createIpcDriver } from '../../src/lib/platform';

const LARGE = 50 * 1024 * 1024;

const print = (figure: string, value: number) => console.log(`BENCH ${figure} ${value.toFixed(3)}`);

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

export async function runBench(): Promise<void> {
  const driver = createIpcDriver('bench');
  await driver.batch([
    { sql: 'CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, title TEXT)' },
    { sql: 'CREATE TABLE IF NOT EXISTS blobs (id INTEGER PRIMARY KEY, data BLOB)' },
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

  const bytes = new Uint8Array(LARGE);
  for (let i = 0; i < LARGE; i += 65536) crypto.getRandomValues(bytes.subarray(i, i + 65536));
  let start = performance.now();
  await driver.batch([{ sql: 'INSERT OR REPLACE INTO blobs (id, data) VALUES (1, ?)', params: [bytes] }]);
  print('large_write_ms', performance.now() - start);
  start = performance.now();
  const rows = await driver.select('SELECT data FROM blobs WHERE id = 1');
  print('large_read_ms', performance.now() - start);
  const back = rows[0]?.['data'];
  if (!(back instanceof Uint8Array) || back.length !== LARGE || back[LARGE - 1] !== bytes[LARGE - 1]) {
    throw new Error('the large value did not come back whole');
  }
}
