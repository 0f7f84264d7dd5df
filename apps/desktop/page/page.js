// The window's page until the web application is built: it shows that the
// bridge answers and where the backups go, without creating anything.
const bridge = window.__OMBRAIL__;
const status = document.getElementById("status");

const describe = (error) => (typeof error === "string" ? error : `${error.code} : ${error.message}`);

async function show() {
  const info = await bridge.invoke("app_info");
  document.getElementById("version").textContent = `Version ${info.version} (${info.os})`;
  try {
    const config = await bridge.invoke("backup_config_get");
    status.textContent = config.folder
      ? `Sauvegardes toutes les ${config.everyHours} h dans ${config.folder}.`
      : "Aucune sauvegarde automatique.";
  } catch (error) {
    status.textContent = describe(error);
  }
}

show();
