/**
 * Asks the browser not to evict the store. Answers whether the storage is
 * kept persistently; never fails, since local writing goes on either way.
 */
export async function requestPersistentStorage(): Promise<boolean> {
  try {
    const manager = (globalThis.navigator as Navigator | undefined)?.storage;
    if (!manager || typeof manager.persist !== 'function') return false;
    // Some browsers show a prompt: do not ask again once granted.
    if (typeof manager.persisted === 'function' && (await manager.persisted()) === true) return true;
    return (await manager.persist()) === true;
  } catch {
    // A browser that will not promise to keep storage keeps it as best it can.
    return false;
  }
}
