// Merges replicated-document updates off the page: advancing a common base
// of a megabyte or more is a task the page would feel.
import { mergeUpdates } from 'yjs';

interface Scope {
  onmessage: ((event: MessageEvent<{ id: number; updates: Uint8Array[] }>) => void) | null;
  postMessage(message: unknown, transfer?: Transferable[]): void;
}

const scope = self as unknown as Scope;

scope.onmessage = (event) => {
  const { id, updates } = event.data;
  try {
    const merged = mergeUpdates(updates);
    scope.postMessage({ id, merged }, [merged.buffer]);
  } catch (error) {
    scope.postMessage({ id, error: error instanceof Error ? error.message : String(error) });
  }
};
