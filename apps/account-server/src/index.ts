export { DEFAULT_ALLOWED_ORIGINS, HttpServer, failure, ok, withEtag } from './http';
export type { MultipartPart, RecordedRequest, RouteHandler, ScriptedAnswer, HttpServerOptions } from './http';
export { AccountServer, COMMENTS_UPDATE_MAX_BYTES, JSON_BODY_MAX_BYTES, loggedPath } from './account-server';
export type { AccountServerOptions, Gate } from './account-server';
export { ASSET_MAX_BYTES, OrganisationRoutes } from './organisation-routes';
export type { CapturedPage } from './organisation-routes';
export { CollabRoutes, type CollabHost } from './collab-routes';
export { AccountRoutes, codeRules, knownTimeZone, profileRules, type AuditEntry, type Identity, type Provider } from './account-routes';
export { OAuthRoutes, type OAuthSettings } from './oauth-routes';
