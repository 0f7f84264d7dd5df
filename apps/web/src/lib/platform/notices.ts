import type { PlatformNotice, PlatformNotices } from './types';

/** Notices emitted before anyone listens wait for the first subscriber. */
export function createNotices(): PlatformNotices {
  const listeners = new Set<(notice: PlatformNotice) => void>();
  const queue: PlatformNotice[] = [];
  return {
    emit(notice) {
      if (listeners.size === 0) {
        queue.push(notice);
        return;
      }
      for (const listener of [...listeners]) listener(notice);
    },
    subscribe(listener) {
      listeners.add(listener);
      for (const notice of queue.splice(0)) listener(notice);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}
