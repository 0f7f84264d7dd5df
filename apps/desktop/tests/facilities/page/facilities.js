// Drives the shell's facilities from the page and reports each result as one
// console line "FACILITIES <check> <json>", which run_facilities_test.sh reads.
const bridge = window.__OMBRAIL__;
const report = (check, value) => console.log(`FACILITIES ${check} ${JSON.stringify(value)}`);
const outcome = (promise) =>
  promise.then(
    (value) => ({ ok: value }),
    (error) => ({ error }),
  );

// Keys as the page sees them; the page handles Ctrl+K itself, as the palette
// does, and Ctrl+Z, as the editor does.
document.addEventListener("keydown", (event) => {
  if (["Control", "Shift", "Alt", "Meta"].includes(event.key)) return;
  const name = `${event.ctrlKey ? "ctrl+" : ""}${event.shiftKey ? "shift+" : ""}${event.key.toLowerCase()}`;
  if (name === "ctrl+k" || name === "ctrl+z") event.preventDefault();
  report("key", name);
});
await bridge.listen("menu", (event) => report("menu", event.payload));

// The menu bar, built the way the page's menu module builds it.
const item = (id, text, accelerator, enabled) => ({ kind: "MenuItem", options: { id, text, accelerator, enabled } });
const native = (name) => ({ kind: "Predefined", options: { item: name } });
const file = await bridge.invoke("plugin:menu|new", {
  kind: "Submenu",
  options: {
    text: "Fichier",
    items: [
      item("new-project", "Nouveau projet", "CmdOrCtrl+Shift+N"),
      native("Separator"),
      item("export", "Exporter", undefined, false),
      native("Quit"),
    ],
  },
});
const edit = await bridge.invoke("plugin:menu|new", {
  kind: "Submenu",
  options: { text: "Édition", items: ["Undo", "Redo", "Separator", "Cut", "Copy", "Paste", "SelectAll"].map(native) },
});
const view = await bridge.invoke("plugin:menu|new", {
  kind: "Submenu",
  options: { text: "Affichage", items: [item("command-palette", "Palette", "CmdOrCtrl+K"), item("focus-mode", "Focus", "CmdOrCtrl+Shift+Enter")] },
});
const bar = await bridge.invoke("plugin:menu|new", { kind: "Menu", options: { items: [{ rid: file.rid }] } });
await bridge.invoke("plugin:menu|append", { rid: bar.rid, items: [{ rid: edit.rid }, { rid: view.rid }] });
report("menu_self", await outcome(bridge.invoke("plugin:menu|append", { rid: edit.rid, items: [{ rid: edit.rid }] })));
report("menu_bad_key", await outcome(bridge.invoke("plugin:menu|new", { kind: "MenuItem", options: { text: "x", accelerator: "Ctrl+Nope" } })));
report("set_menu", await outcome(bridge.invoke("plugin:menu|set_as_app_menu", { rid: bar.rid })));
for (const { rid } of [file, edit, view, bar]) await bridge.invoke("plugin:resources|close", { rid });
report("closed_twice", await outcome(bridge.invoke("plugin:resources|close", { rid: bar.rid })));
report("message_refused", await outcome(bridge.invoke("plugin:dialog|message", { message: "x" })));

// alert returns at once; confirm answers through the native dialog.
report("alert", window.alert("Bonjour") === undefined);
report("confirm", [await window.confirm("Supprimer la scène ?"), await window.confirm("Vraiment ?")]);

// Link clicks: which reach the opener. Each address names its case.
const links = document.getElementById("links");
const cases = [
  { href: "https://example.org/blank", target: "_blank" },
  { href: "mailto:autrice@example.org", target: "_blank" },
  { href: "https://example.org/ctrl", ctrlKey: true },
  { href: "https://example.org/shift", shiftKey: true },
  { href: "https://example.org/meta", target: "_blank", metaKey: true },
  { href: "https://example.org/alt", target: "_blank", altKey: true },
  { href: "https://example.org/middle", target: "_blank", button: 1 },
  { href: "https://example.org/handled", target: "_blank", handled: true },
  { href: "http://example.org/plain-http", target: "_blank" },
  { href: "tel:+33100000000", target: "_blank" },
  { href: "javascript:console.log('FACILITIES leaked')", target: "_blank" },
  { href: "file:///etc/hostname", target: "_blank" },
];
for (const c of cases) {
  const link = document.createElement("a");
  link.href = c.href;
  if (c.target) link.target = c.target;
  link.textContent = c.href;
  if (c.handled) link.addEventListener("click", (event) => event.preventDefault());
  links.append(link);
  link.dispatchEvent(
    new MouseEvent("click", {
      bubbles: true,
      cancelable: true,
      button: c.button ?? 0,
      ctrlKey: !!c.ctrlKey,
      shiftKey: !!c.shiftKey,
      metaKey: !!c.metaKey,
      altKey: !!c.altKey,
    }),
  );
}
report("links_done", true);
const field = document.getElementById("field");
field.addEventListener("input", () => report("field", field.value));
field.focus();
report("ready", true);
