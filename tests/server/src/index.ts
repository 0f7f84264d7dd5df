export { DEFAULT_ALLOWED_ORIGINS, TestServer, failure, ok, withEtag } from './server';
export type { MultipartPart, RecordedRequest, RouteHandler, ScriptedAnswer, TestServerOptions } from './server';
export { AccountServer, COMMENTS_UPDATE_MAX_BYTES } from './account-server';
export type { AccountServerOptions, Gate } from './account-server';
export { CollabRoutes, type CollabHost } from './collab-routes';
