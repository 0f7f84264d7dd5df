// Measures the bridge from the page and prints "BENCH <figure> <value>" lines.
const bridge = window.__OMBRAIL__;
const now = () => performance.timeOrigin + performance.now();

console.log(`BENCH first_script_epoch_ms ${now().toFixed(3)}`);
await bridge.invoke("app_info");
console.log(`BENCH first_app_info_epoch_ms ${now().toFixed(3)}`);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
// The page's clock is coarse: each sample is the mean of a block of calls.
const roundTrips = async (blocks, call) => {
  const perBlock = 50;
  const times = [];
  for (let b = 0; b < blocks; b++) {
    const start = performance.now();
    for (let i = 0; i < perBlock; i++) await call();
    times.push((performance.now() - start) / perBlock);
  }
  return median(times);
};

const appInfo = await roundTrips(41, () => bridge.invoke("app_info"));
await bridge.invoke("db_batch", {
  name: "bench",
  statements: [
    { sql: "CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, title TEXT)" },
    { sql: "INSERT INTO t (title) VALUES ('un'), ('deux'), ('trois')" },
  ],
});
const select = await roundTrips(41, () =>
  bridge.invoke("db_select", { name: "bench", sql: "SELECT id, title FROM t WHERE id = ?", params: [2] }),
);
console.log(`BENCH app_info_median_ms ${appInfo.toFixed(3)}`);
console.log(`BENCH db_select_median_ms ${select.toFixed(3)}`);
await bridge.invoke("plugin:window|destroy");
