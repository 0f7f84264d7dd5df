// Accounts on a running account server, as the route tests use them: a call
// to its API with or without a device's bearer token, and a registered
// device's token and user id.
import type { AccountServer } from './account-server';

export interface Answer {
  status: number;
  json: any;
}

/** One API call, its status and its body read as JSON (undefined when empty). */
export async function callApi(server: AccountServer, method: string, path: string, body?: unknown, token?: string): Promise<Answer> {
  const answer = await fetch(`${server.url}/api/v1${path}`, {
    method,
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await answer.text();
  return { status: answer.status, json: text ? JSON.parse(text) : undefined };
}

/** Registers `email` from a device; answers its token and user id. */
export async function registerDevice(server: AccountServer, name: string, email: string, deviceName = 'Bureau'): Promise<{ token: string; id: string }> {
  const device = { name: deviceName, platform: 'linux', app_version: 't' };
  const signed = await callApi(server, 'POST', '/auth/register', { name, email, password: 'long enough!!', locale: 'fr', device });
  return { token: signed.json.data.token as string, id: signed.json.data.user.id as string };
}
