// The window's page until the web application is built: it shows that the
// bridge answers, and says where the data live.
const bridge = window.__OMBRAIL__;
const status = document.getElementById("status");

async function show() {
  const info = await bridge.invoke("app_info");
  document.getElementById("version").textContent = `Version ${info.version} (${info.os})`;
  try {
    const rows = await bridge.invoke("db_select", { name: "ombrail-local", sql: "SELECT sqlite_version() AS v" });
    status.textContent = `Base locale prête (SQLite ${rows[0].v}).`;
  } catch (error) {
    status.textContent = typeof error === "string" ? error : `${error.code} : ${error.message}`;
  }
}

show();
