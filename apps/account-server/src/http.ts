import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';

/** One request as the server saw it. */
export interface RecordedRequest {
  method: string;
  path: string;
  /** Query pairs in the order they were sent. */
  query: [string, string][];
  headers: Record<string, string | string[] | undefined>;
  rawBody: Buffer;
  /** The body read as JSON, when it is JSON. */
  json: unknown;
  /** The parts of a multipart body. */
  parts: MultipartPart[];
}

export interface MultipartPart {
  name: string;
  filename?: string;
  contentType?: string;
  data: Buffer;
}

/** A scripted answer: what to send, after how long, or a dropped connection. */
export interface ScriptedAnswer {
  status?: number;
  headers?: Record<string, string | string[]>;
  /** An object or array is sent as JSON; a string or Buffer as it is. */
  body?: unknown;
  delayMs?: number;
  /** Destroys the socket without answering. */
  drop?: boolean;
}

export type RouteHandler = (request: RecordedRequest) => ScriptedAnswer | Promise<ScriptedAnswer>;

/** The success envelope. */
export function ok(data: unknown, extra: Omit<ScriptedAnswer, 'body'> = {}): ScriptedAnswer {
  return { status: 200, ...extra, body: { data } };
}

/** The error envelope: {error: {code, fields?, retry_after?, name?}}. */
export function failure(
  status: number,
  error: { code: string; fields?: unknown; retry_after?: number; name?: string },
  extra: Omit<ScriptedAnswer, 'body' | 'status'> = {},
): ScriptedAnswer {
  return { ...extra, status, body: { error } };
}

/** Answers 304 when If-None-Match carries the current ETag, else the data with that ETag. */
export function withEtag(request: RecordedRequest, etag: string, data: unknown): ScriptedAnswer {
  if (request.headers['if-none-match'] === etag) return { status: 304, headers: { ETag: etag } };
  return ok(data, { headers: { ETag: etag } });
}

/** A request's JSON body as fields to read one by one (each read checks its own type). */
export const body = (request: RecordedRequest) => (request.json ?? {}) as Record<string, unknown>;

/** A field read as text: anything that is not a string reads as empty. */
export const text = (value: unknown) => (typeof value === 'string' ? value : '');

/** The path's segment at `index` (0 is the empty one before the first slash), decoded. */
export const segment = (request: RecordedRequest, index: number) => decodeURIComponent(request.path.split('/')[index] ?? '');

/** The program's own page origins, allowed to call the server from a web view. */
export const DEFAULT_ALLOWED_ORIGINS = ['ombrail-app://localhost', 'http://127.0.0.1', 'http://localhost'];

const ALLOWED_HEADERS = 'Authorization, Content-Type, Accept, Accept-Language, X-Requested-With, If-None-Match, X-XSRF-TOKEN';
const EXPOSED_HEADERS = 'ETag, Retry-After';

interface Route {
  method: string;
  pattern: RegExp;
  handler: RouteHandler;
  once: boolean;
  /** The largest body the route reads, in bytes. */
  maxBodyBytes?: number;
}

/** A body past its route's limit: refused before the rest of it is read. */
class TooLarge extends Error {}

function compile(path: string): RegExp {
  const escaped = path
    .split('/')
    .map((part) => (part.startsWith(':') ? '[^/]+' : part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')))
    .join('/');
  return new RegExp(`^${escaped}$`);
}

function parseMultipart(body: Buffer, contentType: string): MultipartPart[] {
  const match = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType);
  const boundary = match?.[1] ?? match?.[2];
  if (!boundary) return [];
  const delimiter = Buffer.from(`--${boundary}`);
  const parts: MultipartPart[] = [];
  let start = body.indexOf(delimiter);
  while (start >= 0) {
    const next = body.indexOf(delimiter, start + delimiter.length);
    if (next < 0) break;
    // Between "--boundary\r\n" and "\r\n--boundary".
    const chunk = body.subarray(start + delimiter.length + 2, next - 2);
    const headerEnd = chunk.indexOf('\r\n\r\n');
    if (headerEnd >= 0) {
      const headerText = chunk.subarray(0, headerEnd).toString('utf8');
      const disposition = /content-disposition:[^\r\n]*/i.exec(headerText)?.[0] ?? '';
      const name = /\bname="([^"]*)"/i.exec(disposition)?.[1] ?? '';
      const filename = /\bfilename="([^"]*)"/i.exec(disposition)?.[1];
      const type = /content-type:\s*([^\r\n]+)/i.exec(headerText)?.[1];
      const part: MultipartPart = { name, data: Buffer.from(chunk.subarray(headerEnd + 4)) };
      if (filename !== undefined) part.filename = filename;
      if (type !== undefined) part.contentType = type.trim();
      parts.push(part);
    }
    start = next;
  }
  return parts;
}

/** The body, read until it ends; refused with `TooLarge` once it passes the limit, the rest left unread. */
function readBody(request: IncomingMessage, maxBodyBytes: number): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let length = 0;
    const onData = (chunk: Buffer) => {
      length += chunk.byteLength;
      if (length <= maxBodyBytes) return void chunks.push(chunk);
      request.off('data', onData);
      request.pause();
      reject(new TooLarge());
    };
    request.on('data', onData);
    request.once('end', () => resolve(Buffer.concat(chunks)));
    request.once('error', reject);
    // Closed before its end: cut off while it arrived.
    request.once('close', () => reject(new Error('request cut off')));
  });
}

async function record(request: IncomingMessage, maxBodyBytes: number): Promise<RecordedRequest> {
  const rawBody = await readBody(request, maxBodyBytes);
  const url = new URL(request.url ?? '/', 'http://127.0.0.1');
  const contentType = String(request.headers['content-type'] ?? '');
  let json: unknown;
  if (contentType.includes('application/json') && rawBody.length > 0) {
    try {
      json = JSON.parse(rawBody.toString('utf8'));
    } catch {
      json = undefined;
    }
  }
  return {
    method: request.method ?? 'GET',
    path: url.pathname,
    query: [...url.searchParams.entries()],
    headers: request.headers,
    rawBody,
    json,
    parts: contentType.startsWith('multipart/form-data') ? parseMultipart(rawBody, contentType) : [],
  };
}

export interface HttpServerOptions {
  allowedOrigins?: string[];
  /** The CSRF cookie value set by GET /sanctum/csrf-cookie. */
  csrfToken?: string;
  /** A fixed port (a build that names this server's address); a free one by default. */
  port?: number;
  /** The largest body a route without a limit of its own reads; no limit by default. */
  maxBodyBytes?: number;
}

/**
 * The account server's HTTP layer on 127.0.0.1 (a free port unless one is
 * named): routes added with `on` and `once`, the CORS and CSRF rules of a
 * browser caller, and the record of every request received (tests read it;
 * the long-running process turns it off).
 */
export class HttpServer {
  readonly requests: RecordedRequest[] = [];
  private readonly routes: Route[] = [];
  private readonly server: Server;
  private readonly allowedOrigins: Set<string>;
  private readonly maxBodyBytes: number;
  csrfToken: string;
  url = '';

  private constructor(options: HttpServerOptions) {
    this.allowedOrigins = new Set(options.allowedOrigins ?? DEFAULT_ALLOWED_ORIGINS);
    this.csrfToken = options.csrfToken ?? 'csrf-token-1';
    this.maxBodyBytes = options.maxBodyBytes ?? Number.POSITIVE_INFINITY;
    this.server = createServer((request, response) => {
      // A request cut off while it arrived, or a handler that failed: answered while it still can be, never left hanging.
      this.handle(request, response).catch(() => {
        if (response.headersSent || response.destroyed) request.socket.destroy();
        else response.writeHead(400, { 'Content-Type': 'application/json' }).end(JSON.stringify({ error: { code: 'bad_request' } }));
      });
    });
    // Idle connections stay open until close: Node's client may otherwise
    // reuse a socket the server is just closing after a long pause in a test.
    this.server.keepAliveTimeout = 0;
  }

  static async start(options: HttpServerOptions = {}): Promise<HttpServer> {
    const instance = new HttpServer(options);
    await new Promise<void>((resolve, reject) => {
      instance.server.once('error', reject);
      instance.server.listen(options.port ?? 0, '127.0.0.1', resolve);
    });
    const { port } = instance.server.address() as AddressInfo;
    instance.url = `http://127.0.0.1:${port}`;
    return instance;
  }

  /**
   * Answers every matching request; `:name` segments match any one segment.
   * `maxBodyBytes` replaces the server's limit on the body for this route.
   */
  on(method: string, path: string, answer: RouteHandler | ScriptedAnswer, limits: { maxBodyBytes?: number } = {}): this {
    this.routes.unshift({ method, pattern: compile(path), handler: toHandler(answer), once: false, maxBodyBytes: limits.maxBodyBytes });
    return this;
  }

  /**
   * Answers the next matching request only, ahead of every lasting route;
   * one-off answers to the same request go out in the order they were given.
   */
  once(method: string, path: string, answer: RouteHandler | ScriptedAnswer): this {
    this.routes.push({ method, pattern: compile(path), handler: toHandler(answer), once: true });
    return this;
  }

  /** Requests to one path, in arrival order. */
  requestsTo(method: string, path: string): RecordedRequest[] {
    return this.requests.filter((r) => r.method === method && r.path === path);
  }

  reset(): void {
    this.requests.length = 0;
    this.routes.length = 0;
  }

  async close(): Promise<void> {
    this.server.closeAllConnections();
    await new Promise<void>((resolve) => this.server.close(() => resolve()));
  }

  private async handle(request: IncomingMessage, response: ServerResponse): Promise<void> {
    const origin = request.headers.origin;
    if (origin !== undefined && this.allowedOrigins.has(origin)) {
      response.setHeader('Access-Control-Allow-Origin', origin);
      response.setHeader('Access-Control-Allow-Credentials', 'true');
      response.setHeader('Access-Control-Expose-Headers', EXPOSED_HEADERS);
      response.setHeader('Vary', 'Origin');
    }
    if (request.method === 'OPTIONS') {
      response.setHeader('Access-Control-Allow-Methods', 'GET, POST, PUT, PATCH, DELETE, OPTIONS');
      response.setHeader('Access-Control-Allow-Headers', ALLOWED_HEADERS);
      response.writeHead(204).end();
      return;
    }

    // The limit is known before a byte of the body is read: a length that says
    // more is refused at once, a body that turns out longer as soon as it does.
    const limit = this.bodyLimit(request);
    const declared = Number(request.headers['content-length'] ?? 0);
    let recorded: RecordedRequest;
    try {
      if (declared > limit) throw new TooLarge();
      recorded = await record(request, limit);
    } catch (error) {
      if (!(error instanceof TooLarge)) throw error;
      const url = new URL(request.url ?? '/', 'http://127.0.0.1');
      this.requests.push({ method: request.method ?? 'GET', path: url.pathname, query: [...url.searchParams.entries()], headers: request.headers, rawBody: Buffer.alloc(0), json: undefined, parts: [] });
      // The connection closes after the answer: the rest of the body is never read.
      const socket = request.socket;
      response.writeHead(413, { 'Content-Type': 'application/json', Connection: 'close' });
      response.end(JSON.stringify({ error: { code: 'payload_too_large' } }), () => socket?.destroySoon());
      return;
    }
    this.requests.push(recorded);
    const answer = await this.answerFor(recorded);
    if (answer.delayMs) await new Promise((resolve) => setTimeout(resolve, answer.delayMs));
    if (answer.drop) {
      request.socket.destroy();
      return;
    }
    let payload: Buffer | string = '';
    const headers: Record<string, string | string[]> = { ...answer.headers };
    if (Buffer.isBuffer(answer.body) || answer.body instanceof Uint8Array) {
      payload = Buffer.from(answer.body);
    } else if (typeof answer.body === 'string') {
      payload = answer.body;
    } else if (answer.body !== undefined) {
      payload = JSON.stringify(answer.body);
      headers['Content-Type'] ??= 'application/json';
    }
    response.writeHead(answer.status ?? 200, headers);
    response.end(answer.status === 304 ? undefined : payload);
  }

  /** The body limit of the route a request goes to, by its method and path alone. */
  private bodyLimit(request: IncomingMessage): number {
    const path = new URL(request.url ?? '/', 'http://127.0.0.1').pathname;
    const route = this.routes.find((candidate) => !candidate.once && candidate.method === request.method && candidate.pattern.test(path));
    return route?.maxBodyBytes ?? this.maxBodyBytes;
  }

  private async answerFor(request: RecordedRequest): Promise<ScriptedAnswer> {
    const matches = (route: Route) => route.method === request.method && route.pattern.test(request.path);
    let index = this.routes.findIndex((route) => route.once && matches(route));
    if (index < 0) index = this.routes.findIndex(matches);
    if (index >= 0) {
      const route = this.routes[index]!;
      if (route.once) this.routes.splice(index, 1);
      return route.handler(request);
    }
    if (request.method === 'GET' && request.path === '/sanctum/csrf-cookie') {
      return { status: 204, headers: { 'Set-Cookie': `XSRF-TOKEN=${encodeURIComponent(this.csrfToken)}; Path=/` } };
    }
    return failure(404, { code: 'not_found' });
  }
}

function toHandler(answer: RouteHandler | ScriptedAnswer): RouteHandler {
  return typeof answer === 'function' ? answer : () => answer;
}
