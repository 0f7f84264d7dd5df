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

}  // namespace ombrail::platform
