// Drives the real bridge from the page and reports each result as one
// console line "SMOKE <check> <json>", which the runner compares.
const bridge = window.__OMBRAIL__;
const report = (check, value) => console.log(`SMOKE ${check} ${JSON.stringify(value)}`);
const outcome = (promise) =>
  promise.then(
    (value) => ({ ok: value }),
    (error) => ({ error }),
  );

// Second start, after the restore below restarted the program: the page's
// storage survived, and the database is back to its backed-up state.
if (localStorage.getItem("smoke.phase") === "restoring") {
  localStorage.removeItem("smoke.phase");
  report("restarted", await outcome(bridge.invoke("db_select", { name: "library", sql: "SELECT count(*) AS c FROM projects" })));
  await bridge.invoke("plugin:window|destroy");
  await new Promise(() => {});
}

report("secure", window.isSecureContext);
report("app_info", await outcome(bridge.invoke("app_info")));
report("refused", await outcome(bridge.invoke("plugin:process|exit", {})));
report("unknown", await outcome(bridge.invoke("db_select_all", {})));
report("missing_arg", await outcome(bridge.invoke("db_select", { name: "smoke" })));

report("restored", await outcome(bridge.invoke("db_select", { name: "smoke", sql: "SELECT v FROM t" })));
report(
  "db_batch",
  await outcome(
    bridge.invoke("db_batch", {
      name: "scratch",
      statements: [
        { sql: "CREATE TABLE IF NOT EXISTS n (i INTEGER, s TEXT)" },
        { sql: "INSERT INTO n VALUES (?, ?), (?, ?)", params: [1, "un", 2, "deux"] },
      ],
    }),
  ),
);
report("db_select", await outcome(bridge.invoke("db_select", { name: "scratch", sql: "SELECT i, s FROM n ORDER BY i" })));
// Many calls in flight at once, each with its own answer.
const answers = await Promise.all(
  Array.from({ length: 200 }, (_, i) =>
    outcome(bridge.invoke("db_select", { name: "scratch", sql: "SELECT ? AS k", params: [i] })),
  ),
);
report("concurrent", answers.filter((answer, i) => answer.ok?.[0]?.k === i).length);

report("inline_script", window.inlineScriptRan === true ? "ran" : "blocked");

// A navigation away is refused and the page stays.
location.href = "https://user:SECRET-PASSWORD@example.invalid/callback?token=SECRET-TOKEN#access_token=SECRET-FRAGMENT";
await new Promise((resolve) => setTimeout(resolve, 300));
report("still_here", location.href);
report("done", true);

// Back up, change, restore: a staged restore restarts the program. Only a
// database with the program's tables is accepted as a backup.
const tables = ["docs", "updates", "outbox", "cursors", "sync_bases", "actions", "conflicts", "projects",
  "writing_days", "settings", "assets", "asset_data", "search_indexes"];
await bridge.invoke("db_batch", {
  name: "library",
  statements: [
    ...tables.map((table) => ({ sql: `CREATE TABLE ${table} (x)` })),
    { sql: "PRAGMA user_version = 1" },
    { sql: "INSERT INTO projects VALUES ('un'), ('deux')" },
  ],
});
const backup = await outcome(bridge.invoke("backup_run", { name: "library" }));
report("backup_run", backup.ok ? backup.ok.name.startsWith("library-") : backup);
await bridge.invoke("db_batch", { name: "library", statements: [{ sql: "INSERT INTO projects VALUES ('trois')" }] });
localStorage.setItem("smoke.phase", "restoring");
report("backup_restore", await outcome(bridge.invoke("backup_restore", { name: "library", path: backup.ok?.path ?? "" })));
