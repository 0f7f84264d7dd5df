// @vitest-environment happy-dom
import { expect, test } from 'vitest';
import { routerAt } from '../router/router-at.fixture';
import { locate } from './palette';

test.each([
  ['/p/p%201/n/n%2F2/focus', { projectId: 'p 1', nodeId: 'n/2' }],
  ['/p/p1/search', { projectId: 'p1' }],
  ['/p/p1/entities/e1', { projectId: 'p1' }],
  ['/stats', {}],
  // An address that cannot be decoded gives no place at all: the palette still opens, outside any project.
  ['/p/%E0%A4%A', {}],
  ['/p/p1/n/%E0%A4%A', {}],
])('locate(%s) is %j', (path, place) => {
  const router = routerAt(path);
  expect(locate(router, router.state.location)).toEqual(place);
});
