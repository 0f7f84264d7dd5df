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
  const answered = (text) => {
    const envelope = JSON.parse(text);
    if (envelope.ok) return envelope.value;
    throw envelope.error;
  };
  // A blob given as bytes ({ $b64: Uint8Array }) travels as bytes in the body
  // of a request to the program's own scheme (commands/call_frame.h); where
  // the page is not the program's own, or holds no such blob, as base64 text
  // in a message.
  const own = location.origin === "ombrail-app://localhost";
  const send = window.fetch.bind(window);
  const invoke = (cmd, args = {}) => {
    const parts = [];
    let size = 0;
    const text = JSON.stringify({ cmd, args }, (key, value) => {
      if (key !== "$b64" || !(value instanceof Uint8Array)) return value;
      if (!own) return value.toBase64();
      parts.push(value);
      size += value.byteLength;
      return { $bytes: [size - value.byteLength, value.byteLength] };
    });
    if (parts.length === 0) return handler.postMessage(text).then(answered);
    const head = new TextEncoder().encode(text);
    const body = new Uint8Array(head.byteLength + 1 + size);
    body.set(head);
    let at = head.byteLength + 1;
    for (const part of parts) {
      body.set(part, at);
      at += part.byteLength;
    }
    return send(`${location.origin}/.ombrail/call`, { method: "POST", headers: { "Ombrail-Call": "1" }, body }).then((answer) => answer.text()).then(answered);
  };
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
