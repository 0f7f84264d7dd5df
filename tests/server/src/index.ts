export { DEFAULT_ALLOWED_ORIGINS, TestServer, failure, ok, withEtag } from './server';
export type { MultipartPart, RecordedRequest, RouteHandler, ScriptedAnswer, TestServerOptions } from './server';
