// The page side of the bridge, put into the program's own pages before any
// of their scripts runs. It gives the page `window.__OMBRAIL__` with
// `invoke(cmd, args)` and `listen(event, callback)` (their types are in
// apps/desktop/bridge/bridge.d.ts) and the function through which the native
// side delivers events. Page scripts cannot replace either.
#pragma once

namespace ombrail::platform {

inline constexpr const char* BOOTSTRAP_SCRIPT = R"js((() => {
  const handler = window.webkit.messageHandlers.ombrail;
  const listeners = new Map();
  const invoke = (cmd, args = {}) =>
    handler.postMessage(JSON.stringify({ cmd, args })).then((text) => {
      const envelope = JSON.parse(text);
      if (envelope.ok) return envelope.value;
      throw envelope.error;
    });
  const listen = async (event, callback) => {
    const id = await invoke("plugin:event|listen", { event });
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, callback);
    return async () => {
      listeners.get(event)?.delete(id);
      await invoke("plugin:event|unlisten", { event, eventId: id });
    };
  };
  const deliver = (event, payloadText) => {
    const callbacks = listeners.get(event);
    if (!callbacks) return;
    const payload = JSON.parse(payloadText);
    for (const [id, callback] of callbacks) {
      try {
        callback({ event, id, payload });
      } catch (error) {
        console.error(error);
      }
    }
  };
  const fixed = (value) => ({ value, writable: false, configurable: false, enumerable: false });
  Object.defineProperty(window, "__OMBRAIL__", fixed(Object.freeze({ invoke, listen })));
  Object.defineProperty(window, "__OMBRAIL_EVENT__", fixed(deliver));
})();
)js";

}  // namespace ombrail::platform
