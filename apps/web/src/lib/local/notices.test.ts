import { describe, expect, it, vi } from 'vitest';
import { emitSyncNotice, subscribeSyncNotices } from './notices';

describe('sync notices', () => {
  it('reach the listeners of their controller only, over the set taken at the call', () => {
    const controller = {};
    const late = vi.fn();
    const seen: string[] = [];
    subscribeSyncNotices(controller, (notice) => {
      seen.push(notice.type);
      subscribeSyncNotices(controller, late);
    });
    subscribeSyncNotices({}, () => seen.push('other'));
    emitSyncNotice(controller, { type: 'conflicts-changed', projectId: 'p' });
    expect(seen).toEqual(['conflicts-changed']);
    expect(late).not.toHaveBeenCalled();
  });
});
