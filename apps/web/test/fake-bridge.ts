// A stand-in for the native program's `window.__OMBRAIL__`: it records every
// call, answers through the test's function, and delivers events to the
// page's listeners as the native side does.

export interface BridgeCall {
  cmd: string;
  args: Record<string, unknown> | undefined;
  /** Only when the call gave some. */
  options?: { bytes?: boolean };
}

export interface FakeBridge {
  calls: BridgeCall[];
  /** Calls of one command, in order. */
  callsOf(cmd: string): BridgeCall[];
  /** Sends an event to whoever listens to it. */
  emit(event: string, payload: unknown): void;
  remove(): void;
}

type Answer = (cmd: string, args: Record<string, unknown> | undefined) => unknown;

export function installFakeBridge(answer: Answer = () => null): FakeBridge {
  const calls: BridgeCall[] = [];
  const listeners = new Map<string, Set<(event: { event: string; id: number; payload: unknown }) => void>>();
  let nextId = 1;
  const bridge = {
    async invoke(cmd: string, args?: Record<string, unknown>, options?: { bytes?: boolean }) {
      calls.push(options === undefined ? { cmd, args } : { cmd, args, options });
      return answer(cmd, args);
    },
    async listen(event: string, callback: (event: { event: string; id: number; payload: unknown }) => void) {
      calls.push({ cmd: 'plugin:event|listen', args: { event } });
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      set.add(callback);
      return async () => {
        set.delete(callback);
      };
    },
  };
  Object.defineProperty(window, '__OMBRAIL__', { value: bridge, configurable: true });
  return {
    calls,
    callsOf: (cmd) => calls.filter((c) => c.cmd === cmd),
    emit(event, payload) {
      for (const callback of listeners.get(event) ?? []) callback({ event, id: nextId++, payload });
    },
    remove() {
      delete (window as { __OMBRAIL__?: unknown }).__OMBRAIL__;
    },
  };
}

/** Lets pending promise callbacks run. */
export const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
