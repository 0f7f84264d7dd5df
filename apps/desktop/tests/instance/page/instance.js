// Reports on standard output what the page receives, for run_instance_test.sh.
const bridge = window.__OMBRAIL__;
const report = (...parts) => console.log("INSTANCE " + parts.join(" "));

const current = await bridge.invoke("plugin:deep-link|get_current");
report("start", JSON.stringify(current));
await bridge.listen("deep-link", async ({ payload }) => {
  report("deep-link", JSON.stringify(payload));
  if (payload === "ombrail://test/restore") {
    const [latest] = await bridge.invoke("backup_list", { name: "livre" });
    await bridge.invoke("backup_restore", { name: "livre", path: latest.path });
  }
  if (payload === "ombrail://test/quit") await bridge.invoke("plugin:window|destroy");
});
report("ready");
