// The account server's HTTP layer as tests use it: a server on loopback that
// answers what each test scripts and records what it receives.
export { HttpServer as TestServer, failure, ok, withEtag } from '@ombrail/account-server';
export type { HttpServerOptions as TestServerOptions, RecordedRequest, RouteHandler, ScriptedAnswer } from '@ombrail/account-server';
