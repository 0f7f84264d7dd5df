// The page scripts of two shell facilities, put into the program's own pages
// after the bridge's and before any of their scripts runs.
#pragma once

namespace ombrail::platform {

// The name of the message handler the dialogs' script talks to. It is not a
// command of the bridge: it can do nothing the page's own alert and confirm
// could not.
inline constexpr const char* DIALOG_HANDLER = "ombrailDialog";

// alert shows a native message dialog and returns at once; confirm shows a
// native confirmation and answers a promise of a boolean.
inline constexpr const char* DIALOGS_SCRIPT = R"js((() => {
  const handler = window.webkit.messageHandlers.ombrailDialog;
  const ask = (kind, message) =>
    handler.postMessage(JSON.stringify({ kind, message: message === undefined ? "" : String(message) }));
  window.alert = (message) => {
    ask("alert", message).catch((error) => console.error(error));
  };
  window.confirm = (message) => ask("confirm", message).then((answer) => answer === true);
})();
)js";

// A primary-button click on a link to an http, https, mailto or tel address
// that opens elsewhere (target _blank, or Ctrl or Shift held) goes to the
// system's handler through the opener, whose scope decides what may open.
// Clicks with Meta or Alt, and clicks the page already handled, are left to
// the page. It listens last, on the window, so the page's own handlers run first.
inline constexpr const char* OPENER_SCRIPT = R"js((() => {
  const bridge = window.__OMBRAIL__;
  const kinds = new Set(["http:", "https:", "mailto:", "tel:"]);
  const linkOf = (event) => {
    for (const node of event.composedPath()) {
      if ((node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) && node.hasAttribute("href")) return node;
    }
    return null;
  };
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = linkOf(event);
    if (!link) return;
    if (link.target.toLowerCase() !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let address;
    try {
      address = new URL(link.href);
    } catch {
      return;
    }
    if (!kinds.has(address.protocol)) return;
    event.preventDefault();
    bridge.invoke("plugin:opener|open_url", { url: address.href }).catch((error) => console.error(error));
  });
})();
)js";

// The message handler that hears the input-order marker come back
// (gtk_input_order.h); like the dialogs', it can only say a key arrived.
inline constexpr const char* KEYS_HANDLER = "ombrailKeys";

// The marker key that follows the writer's keys reaches the page as F24: it
// tells the program ("marker") and goes no further. It listens first, on the
// window in the capture phase, so no page script ever sees it. Keys that go
// into a frame (a captured page) never reach this window: the program is told
// when the keyboard is there ("away") and back ("here"), and holds no click for them.
inline constexpr const char* KEYS_SCRIPT = R"js((() => {
  const handler = window.webkit.messageHandlers.ombrailKeys;
  const marker = (event) => event.key === "F24" || event.keyCode === 135;
  const FRAMES = new Set(["IFRAME", "FRAME", "OBJECT", "EMBED"]);
  window.addEventListener("blur", () => {
    if (FRAMES.has(document.activeElement?.tagName)) handler.postMessage("away");
  });
  window.addEventListener("focus", () => handler.postMessage("here"));
  window.addEventListener("keydown", (event) => {
    if (!marker(event)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    handler.postMessage("marker");
  }, true);
  window.addEventListener("keyup", (event) => {
    if (!marker(event)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
  }, true);
})();
)js";

}  // namespace ombrail::platform
