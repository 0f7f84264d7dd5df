// The application's addresses, built from the route table's own paths: a
// path the table does not hold, or a missing parameter, fails to compile.
import type { RegisteredRouter, RouteById, RouteIds } from '@tanstack/react-router';

type Tree = RegisteredRouter['routeTree'];

/** Every page's full path in the route table. */
export type RoutePath = { [Id in RouteIds<Tree>]: RouteById<Tree, Id>['fullPath'] }[RouteIds<Tree>] & string;

/** The "$name" parameters of a route path. */
type ParamNames<P extends string> = P extends `${string}$${infer Name}/${infer Rest}`
  ? Name | ParamNames<`/${Rest}`>
  : P extends `${string}$${infer Name}`
    ? Name
    : never;

export type RouteParams<P extends string> = Record<ParamNames<P>, string>;

/** The address of a route path with its parameters filled in (each encoded). */
export function address<P extends RoutePath>(path: P, ...[params]: ParamNames<P> extends never ? [] : [RouteParams<P>]): string {
  const values = (params ?? {}) as Record<string, string>;
  return path.replace(/\$([A-Za-z]+)/g, (_: string, name: string) => encodeURIComponent(values[name] ?? ''));
}

export const projectPath = (projectId: string): string => address('/p/$projectId', { projectId });
export const nodePath = (projectId: string, nodeId: string): string => address('/p/$projectId/n/$nodeId', { projectId, nodeId });
export const focusPath = (projectId: string, nodeId: string): string => address('/p/$projectId/n/$nodeId/focus', { projectId, nodeId });
export const versionsPath = (projectId: string, nodeId: string): string => address('/p/$projectId/n/$nodeId/versions', { projectId, nodeId });
export const reviewPath = (projectId: string, nodeId: string): string => address('/p/$projectId/n/$nodeId/review', { projectId, nodeId });
export const conflictPath = (projectId: string, conflictId: string): string =>
  address('/p/$projectId/conflicts/$conflictId', { projectId, conflictId });
export const activityPath = (projectId: string): string => address('/p/$projectId/activity', { projectId });
export const corkboardPath = (projectId: string): string => address('/p/$projectId/plan/cork', { projectId });
export const entitiesPath = (projectId: string): string => address('/p/$projectId/entities', { projectId });
export const researchPath = (projectId: string): string => address('/p/$projectId/research', { projectId });
export const statsPath = (projectId?: string): string =>
  projectId === undefined ? address('/stats') : `${address('/stats')}?project=${encodeURIComponent(projectId)}`;
