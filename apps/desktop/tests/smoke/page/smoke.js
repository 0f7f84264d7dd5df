const bridge = window.__OMBRAIL__;
console.log("SMOKE start " + location.href + " " + window.isSecureContext);
const info = await bridge.invoke("app_info");
console.log("SMOKE app_info " + JSON.stringify(info));
try { await bridge.invoke("db_select", {name: "x", sql: "SELECT 1"}); } catch (e) { console.log("SMOKE db_select " + JSON.stringify(e)); }
try { await bridge.invoke("plugin:process|exit", {}); } catch (e) { console.log("SMOKE exit " + JSON.stringify(e)); }
await bridge.invoke("plugin:window|destroy");
