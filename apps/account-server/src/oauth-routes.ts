// Sign-in with a provider on one machine: a stand-in provider served by the
// account server itself (its consent page asks who you are), and the account
// server's side of the exchange: the start address, the return address with
// its one-time state bound to the browser that started, and the token sign-in
// of a device. Its states, codes and tokens live a few minutes and stay in
// memory; the accounts and identities they lead to are the server's store.
// All on the server's clock.
import { randomBytes } from 'node:crypto';
import type { AccountSession, AccountUser, Provider } from './account-routes';
import { PROVIDERS } from './account-routes';
import type { RecordedRequest, RouteHandler, ScriptedAnswer } from './http';
import { failure, segment, text } from './http';
import { clearCookie, cookiesOf, emailRules, oneTimeToken, setCookie, sha256 } from './sign-in';

const API = '/api/v1';
export const OAUTH_COOKIE = 'ombrail_oauth';
const STATE_MS = 10 * 60_000;
const CODE_MS = 60_000;
const ID_TOKEN_MS = 5 * 60_000;

/** Who the stand-in provider says the person is. */
export interface ProviderProfile {
  subject: string;
  email: string;
  name: string;
}

/** What the account server lends the provider routes. */
export interface OAuthHost {
  /** An API route; `session` is null for a visitor. */
  route(method: string, path: string, handler: (request: RecordedRequest, session: AccountSession | null) => ScriptedAnswer): void;
  /** A page outside the API (the stand-in provider's). */
  page(method: string, path: string, handler: RouteHandler): void;
  origin(): string;
  user(id: string): AccountUser | undefined;
  /** Every account, as copies: a change is kept once saved. */
  users(): readonly AccountUser[];
  saveUser(user: AccountUser): void;
  createUser(fields: { name: string; email: string; locale: 'fr' | 'en' }): AccountUser;
  /** A sign-in answer as the sign-in routes give it: a device's token, or a browser's cookie. */
  signInAnswer(user: AccountUser, request: RecordedRequest): ScriptedAnswer;
  /** A browser's sign-in: the session cookies, or the second factor's challenge. */
  browserSignIn(user: AccountUser, request: RecordedRequest): { cookies: string[] } | { challenge: string };
  record(userId: string, event: string, session: AccountSession | null, subject?: string): void;
  now(): number;
}

export interface OAuthSettings {
  /** The stand-in's client identifier and secret: one value for both sides, chosen at start. */
  clientId: string;
  clientSecret: string;
  /** The web application's address ("http://127.0.0.1:4173/app"): where browsers come back to. */
  webApp: string | null;
}

interface PendingState {
  provider: Provider;
  bindingHash: string;
  /** The signed-in account that asked to link a provider; null for a sign-in. */
  linkUserId: string | null;
  expiresAt: number;
}

interface Grant extends ProviderProfile {
  provider: Provider;
  clientId: string;
  redirectUri: string;
  expiresAt: number;
}

interface IdToken extends ProviderProfile {
  provider: Provider;
  audience: string;
  expiresAt: number;
}

const escapeHtml = (value: string) =>
  value.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]!);
const asProvider = (value: string): Provider | null => (PROVIDERS.includes(value as Provider) ? (value as Provider) : null);
const providerOf = (request: RecordedRequest, index: number) => asProvider(segment(request, index));
const redirect = (location: string, cookies: string[] = []): ScriptedAnswer => ({
  status: 302,
  headers: { Location: location, 'Cache-Control': 'no-store', ...(cookies.length > 0 ? { 'Set-Cookie': cookies } : {}) },
});

/** A stable subject per provider and address, as a provider keeps one per person. */
const subjectOf = (provider: Provider, email: string) => sha256(`${provider}|${email.toLowerCase()}`).slice(0, 24);

export class OAuthRoutes {
  readonly settings: OAuthSettings;
  private readonly states = new Map<string, PendingState>();
  private readonly grants = new Map<string, Grant>();
  private readonly idTokens = new Map<string, IdToken>();

  constructor(private readonly host: OAuthHost, settings: Partial<OAuthSettings> = {}) {
    this.settings = {
      clientId: settings.clientId ?? `ombrail-${randomBytes(6).toString('hex')}`,
      clientSecret: settings.clientSecret ?? randomBytes(24).toString('base64url'),
      webApp: settings.webApp ?? null,
    };
    this.serverRoutes();
    this.providerPages();
  }

  /** Where browsers come back to after a provider: the web application's address. */
  setWebApp(address: string): void {
    const url = new URL(address);
    if (url.protocol !== 'http:' && url.protocol !== 'https:') throw new Error(`not a web address: ${address}`);
    this.settings.webApp = `${url.origin}${url.pathname.replace(/\/+$/, '')}`;
  }

  /** A provider's sign-in result for a device, as its own sign-in kit would hand it over. */
  issueIdToken(provider: Provider, email: string, name = email.split('@')[0]!): string {
    const token = oneTimeToken();
    this.idTokens.set(sha256(token), { provider, subject: subjectOf(provider, email), email, name, audience: this.settings.clientId, expiresAt: this.host.now() + ID_TOKEN_MS });
    return token;
  }

  /** The only address the stand-in sends a provider's answer to. */
  private callbackFor(provider: Provider): string | null {
    if (this.settings.webApp === null) return null;
    return `${new URL(this.settings.webApp).origin}${API}/auth/oauth/${provider}/callback`;
  }

  private webPath(path: string): string {
    return `${this.settings.webApp}${path}`;
  }

  // ---- The account server's side ----

  private serverRoutes(): void {
    const { host } = this;
    host.route('GET', '/auth/oauth/:provider/redirect', (request, session) => {
      const provider = providerOf(request, 5);
      const callback = provider && this.callbackFor(provider);
      if (!provider || !callback) return failure(404, { code: 'not_found' });
      const state = oneTimeToken();
      const binding = oneTimeToken();
      this.states.set(sha256(state), { provider, bindingHash: sha256(binding), linkUserId: session?.userId ?? null, expiresAt: host.now() + STATE_MS });
      const query = new URLSearchParams({ response_type: 'code', client_id: this.settings.clientId, redirect_uri: callback, state, scope: 'openid email profile' });
      return redirect(`${host.origin()}/stand-in/oauth/${provider}/authorize?${query}`, [setCookie(OAUTH_COOKIE, binding, STATE_MS / 1000)]);
    });

    host.route('GET', '/auth/oauth/:provider/callback', (request, session) => {
      const provider = providerOf(request, 5);
      if (!provider || this.settings.webApp === null) return failure(404, { code: 'not_found' });
      const query = new Map(request.query);
      const key = sha256(query.get('state') ?? '');
      const pending = this.states.get(key);
      this.states.delete(key);
      const binding = cookiesOf(request)[OAUTH_COOKIE] ?? '';
      const cleared = [clearCookie(OAUTH_COOKIE)];
      const fail = (code: string) => redirect(this.webPath(`/login?oauth_error=${code}`), cleared);
      // A state this browser did not start (or one used, expired, or for another provider) is refused.
      if (!pending || pending.expiresAt <= host.now() || pending.provider !== provider || sha256(binding) !== pending.bindingHash) return fail('oauth_failed');
      if (query.has('error')) return pending.linkUserId ? redirect(this.webPath('/settings/account'), cleared) : fail('oauth_denied');
      const profile = this.exchange(provider, query.get('code') ?? '');
      if (!profile) return fail('oauth_failed');

      if (pending.linkUserId !== null) {
        // Linking: only for the account still signed in here, and an identity no other account holds.
        const user = host.user(pending.linkUserId);
        const holder = this.holderOf(provider, profile.subject);
        if (user && session?.userId === user.id && (!holder || holder.id === user.id)) {
          user.identities = [...(user.identities ?? []).filter((identity) => identity.provider !== provider), { provider, subject: profile.subject }];
          host.saveUser(user);
          host.record(user.id, 'identity.linked', session, provider);
        }
        return redirect(this.webPath('/settings/account'), cleared);
      }

      const user = this.accountFor(provider, profile, request);
      const signedIn = host.browserSignIn(user, request);
      if ('challenge' in signedIn) return redirect(this.webPath(`/auth/two-factor?${new URLSearchParams({ challenge: signedIn.challenge })}`), cleared);
      host.record(user.id, 'sign_in.provider', null, provider);
      return redirect(this.webPath('/'), [...cleared, ...signedIn.cookies]);
    });

    host.route('POST', '/auth/oauth/:provider/token', (request) => {
      const provider = providerOf(request, 5);
      if (!provider) return failure(404, { code: 'not_found' });
      const key = sha256(text((request.json as Record<string, unknown> | undefined)?.id_token));
      const token = this.idTokens.get(key);
      this.idTokens.delete(key);
      if (!token || token.provider !== provider || token.audience !== this.settings.clientId || token.expiresAt <= host.now()) {
        return failure(422, { code: 'auth.oauth_invalid_token' });
      }
      return host.signInAnswer(this.accountFor(provider, token, request), request);
    });
  }

  private holderOf(provider: Provider, subject: string): AccountUser | undefined {
    return this.host.users().find((u) => (u.identities ?? []).some((identity) => identity.provider === provider && identity.subject === subject));
  }

  /** The account of a provider's person: linked before, or the one of the (provider-verified) address, or a new one. */
  private accountFor(provider: Provider, profile: ProviderProfile, request: RecordedRequest): AccountUser {
    const linked = this.holderOf(provider, profile.subject);
    if (linked) return linked;
    let user = this.host.users().find((u) => u.email.toLowerCase() === profile.email.toLowerCase());
    if (!user) {
      const language = String(request.headers['accept-language'] ?? '');
      user = this.host.createUser({ name: profile.name || profile.email, email: profile.email, locale: language.startsWith('en') ? 'en' : 'fr' });
    }
    user.identities = [...(user.identities ?? []), { provider, subject: profile.subject }];
    this.host.saveUser(user);
    this.host.record(user.id, 'identity.linked', null, provider);
    return user;
  }

  /** The code's person, once: for this client, its secret and the address the code was sent to. */
  private exchange(provider: Provider, code: string): ProviderProfile | null {
    const key = sha256(code);
    const grant = this.grants.get(key);
    this.grants.delete(key);
    const expected = this.callbackFor(provider);
    if (!grant || grant.provider !== provider || grant.clientId !== this.settings.clientId || grant.redirectUri !== expected || grant.expiresAt <= this.host.now()) return null;
    return { subject: grant.subject, email: grant.email, name: grant.name };
  }

  // ---- The stand-in provider ----

  /** The request's client and return address, when both are this server's own. */
  private authorization(provider: Provider | null, fields: Map<string, string>): { provider: Provider; redirectUri: string; state: string } | null {
    if (!provider) return null;
    const redirectUri = fields.get('redirect_uri') ?? '';
    if (fields.get('client_id') !== this.settings.clientId || redirectUri !== this.callbackFor(provider)) return null;
    if ((fields.get('response_type') ?? 'code') !== 'code') return null;
    return { provider, redirectUri, state: fields.get('state') ?? '' };
  }

  private providerPages(): void {
    const badRequest: ScriptedAnswer = { status: 400, headers: { 'Content-Type': 'text/plain; charset=utf-8' }, body: 'invalid authorization request' };
    // The form posts here, and its answer leads on to the web application's origin.
    const pageHeaders = () => ({
      'Content-Type': 'text/html; charset=utf-8',
      'Content-Security-Policy': `default-src 'none'; style-src 'unsafe-inline'; form-action 'self' ${new URL(this.settings.webApp ?? this.host.origin()).origin}; frame-ancestors 'none'`,
      'X-Frame-Options': 'DENY',
      'Cache-Control': 'no-store',
    });
    this.host.page('GET', '/stand-in/oauth/:provider/authorize', (request) => {
      const fields = new Map(request.query);
      const asked = this.authorization(providerOf(request, 3), fields);
      if (!asked) return badRequest;
      const hidden = ['client_id', 'redirect_uri', 'state', 'response_type']
        .map((name) => `<input type="hidden" name="${name}" value="${escapeHtml(fields.get(name) ?? '')}">`)
        .join('');
      const body = `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Stand-in ${asked.provider}</title></head>
<body style="font-family:sans-serif;max-width:28rem;margin:10vh auto;padding:0 1rem">
<h1>Stand-in ${escapeHtml(asked.provider)}</h1>
<form method="post">${hidden}
<p><label>Email <input name="email" type="email" autocomplete="email"></label></p>
<p><label>Name <input name="name" autocomplete="name"></label></p>
<p><button name="decision" value="allow">Allow</button> <button name="decision" value="deny">Deny</button></p>
</form></body></html>`;
      return { status: 200, headers: pageHeaders(), body };
    });
    this.host.page('POST', '/stand-in/oauth/:provider/authorize', (request) => {
      const fields = new Map(new URLSearchParams(request.rawBody.toString('utf8')));
      const asked = this.authorization(providerOf(request, 3), fields);
      if (!asked) return badRequest;
      const answer = new URL(asked.redirectUri);
      answer.searchParams.set('state', asked.state);
      if (fields.get('decision') !== 'allow') {
        answer.searchParams.set('error', 'access_denied');
        return redirect(answer.href);
      }
      const email = (fields.get('email') ?? '').trim();
      if (emailRules(email).length > 0) return { status: 422, headers: pageHeaders(), body: '<!doctype html><p>A valid email address is needed.</p>' };
      const code = oneTimeToken();
      this.grants.set(sha256(code), {
        provider: asked.provider,
        subject: subjectOf(asked.provider, email),
        email,
        name: (fields.get('name') ?? '').trim(),
        clientId: this.settings.clientId,
        redirectUri: asked.redirectUri,
        expiresAt: this.host.now() + CODE_MS,
      });
      answer.searchParams.set('code', code);
      return redirect(answer.href);
    });
  }
}
