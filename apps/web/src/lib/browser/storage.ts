/** The page's local storage, or null where reading it is refused (private modes, sandboxed frames). */
export function localStore(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    // Reading localStorage throws where the browser blocks storage: there is none.
    return null;
  }
}
