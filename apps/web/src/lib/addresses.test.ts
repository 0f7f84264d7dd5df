import { describe, expect, it } from 'vitest';
import { activityPath, address, conflictPath, corkboardPath, focusPath, nodePath, projectPath, reviewPath, statsPath, versionsPath } from './addresses';

describe('addresses', () => {
  it.each([
    [projectPath('p1'), '/p/p1'],
    [nodePath('p1', 'n1'), '/p/p1/n/n1'],
    [focusPath('p1', 'n1'), '/p/p1/n/n1/focus'],
    [versionsPath('p1', 'n1'), '/p/p1/n/n1/versions'],
    [reviewPath('p1', 'n1'), '/p/p1/n/n1/review'],
    [conflictPath('p1', 'c1'), '/p/p1/conflicts/c1'],
    [activityPath('p1'), '/p/p1/activity'],
    [corkboardPath('p1'), '/p/p1/plan/cork'],
    [statsPath(), '/stats'],
    [statsPath('p1'), '/stats?project=p1'],
  ])('%s', (built, expected) => {
    expect(built).toBe(expected);
  });

  it('encodes each parameter, so an identifier from outside never adds a segment or a query', () => {
    expect(nodePath('a/b', 'c?d#e')).toBe('/p/a%2Fb/n/c%3Fd%23e');
    expect(statsPath('x&y=1')).toBe('/stats?project=x%26y%3D1');
    expect(address('/p/$projectId/entities/$entityId', { projectId: '..', entityId: ' ' })).toBe('/p/../entities/%20');
  });
});
