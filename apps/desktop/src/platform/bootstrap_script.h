// The page side of the bridge, put into the program's own pages before any
// of their scripts runs. It gives the page `window.__OMBRAIL__` with
// `invoke(cmd, args)` and `listen(event, callback)` (their types are in
// apps/desktop/bridge/bridge.d.ts) and the function through which the native
// side delivers events. Page scripts cannot replace either.
#pragma once

namespace ombrail::platform {

// Carries a call as JSON text to the native handler or, when the channel exists and the call has
// blobs or asks for bytes, as a frame: the JSON, a zero byte, then the blobs end to end. JSON
// escapes control characters, so the first zero byte is the separator. Each blob leaves its start
// and length in the text: blobs of 3 and 5 bytes become [0, 3] and [3, 5]. Framed answers open
// likewise, their blobs being views on the answer's buffer; an envelope without ok rejects the
// promise. listen files callbacks under the id invoke returns, and deliver logs a throwing
// callback and goes on.
inline constexpr const char* BOOTSTRAP_SCRIPT = R"js((() => {
  const handler = window.webkit.messageHandlers.ombrail;
  const listeners = new Map();
  const opened = (envelope) => {
    if (envelope.ok) return envelope.value;
    throw envelope.error;
  };
  const answered = (text) => opened(JSON.parse(text));
  // An answer frame: its text, then after a zero byte the bytes its large
  // blobs stand for (commands/call_frame.h).
  const decoder = new TextDecoder();
  const framed = (buffer) => {
    const frame = new Uint8Array(buffer);
    const zero = frame.indexOf(0);
    if (zero < 0) return answered(decoder.decode(frame));
    const bytes = frame.subarray(zero + 1);
    return opened(JSON.parse(decoder.decode(frame.subarray(0, zero)), (key, value) => {
      if (key !== "$b64" || value === null || typeof value !== "object" || !Array.isArray(value.$bytes)) return value;
      const [start, length] = value.$bytes;
      if (!Number.isSafeInteger(start) || !Number.isSafeInteger(length) || start < 0 || length < 0 || start + length > bytes.length) {
        throw new Error("invalid answer: a value's bytes lie outside the answer");
      }
      return bytes.subarray(start, start + length);
    }));
  };
  // The program's own page has its channel module's function, which carries a
  // call frame in a memory file (web_process/page_channel.cpp, the frame in
  // commands/call_frame.h). A blob given as bytes ({ $b64: Uint8Array })
  // travels as bytes in a frame, and so does a call asked with
  // { bytes: true }, whose answer's large blobs come back as bytes; on any
  // other page, or without the module, as base64 text in a message.
  const own = location.origin === "ombrail-app://localhost";
  const channel = own && typeof window.__OMBRAIL_FRAME__ === "function" ? window.__OMBRAIL_FRAME__ : null;
  delete window.__OMBRAIL_FRAME__;
  const sent = (frame) => new Promise((resolve, reject) => channel(frame, resolve, (why) => reject(new Error(why))));
  const invoke = (cmd, args = {}, options) => {
    const parts = [];
    let size = 0;
    const text = JSON.stringify({ cmd, args }, (key, value) => {
      if (key !== "$b64" || !(value instanceof Uint8Array)) return value;
      if (!channel) return value.toBase64();
      parts.push(value);
      size += value.byteLength;
      return { $bytes: [size - value.byteLength, value.byteLength] };
    });
    if (parts.length === 0 && !(channel && options?.bytes === true)) return handler.postMessage(text).then(answered);
    const head = new TextEncoder().encode(text);
    const body = new Uint8Array(head.byteLength + 1 + size);
    body.set(head);
    let at = head.byteLength + 1;
    for (const part of parts) {
      body.set(part, at);
      at += part.byteLength;
    }
    return sent(body).then(framed);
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
