import { describe, expect, it, vi } from 'vitest';
import { SyncNotices } from './notices';

describe('sync notices', () => {
  it('reach the listeners of their channel only, over the set taken at the call', () => {
    const notices = new SyncNotices();
    const late = vi.fn();
    const seen: string[] = [];
    notices.subscribe((notice) => {
      seen.push(notice.type);
      notices.subscribe(late);
    });
    new SyncNotices().subscribe(() => seen.push('other'));
    notices.emit({ type: 'conflicts-changed', projectId: 'p' });
    expect(seen).toEqual(['conflicts-changed']);
    expect(late).not.toHaveBeenCalled();
  });

  it('a listener subscribed twice is removed once per stop', () => {
    const notices = new SyncNotices();
    const listener = vi.fn();
    const stop = notices.subscribe(listener);
    notices.subscribe(listener);
    stop();
    notices.emit({ type: 'conflicts-changed', projectId: 'p' });
    expect(listener).toHaveBeenCalledTimes(1);
  });
});
