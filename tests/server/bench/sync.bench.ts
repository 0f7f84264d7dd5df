// 10,000 pending updates pushed by one device and pulled by another over
// the loopback account server: bytes on the wire beside the updates' own
// bytes, requests made, and the time until both devices hold the same text.
import { afterAll, bench, describe } from 'vitest';
import { AccountServer } from '@ombrail/account-server';
import { SimDevice } from '../test/sync-device';

const PROJECT = '0000000000000000000000000p';
const DOC = 'doc:000000000000000000000000d1';
const UPDATES = 10_000;

interface Traffic {
  requests: number;
  sent: number;
  received: number;
}

/** A fetch that counts requests and body bytes both ways. */
function counted(traffic: Traffic): typeof fetch {
  return async (input, init) => {
    traffic.requests += 1;
    if (typeof init?.body === 'string') traffic.sent += Buffer.byteLength(init.body);
    const answer = await fetch(input, init);
    traffic.received += (await answer.clone().arrayBuffer()).byteLength;
    return answer;
  };
}

/** The figures of each case's last run. */
const figures = new Map<string, string[]>();

/** `text` is what each update inserts: a keystroke, or a pasted sentence. */
async function run(label: string, text: string): Promise<void> {
  const server = await AccountServer.start();
  const push: Traffic = { requests: 0, sent: 0, received: 0 };
  const pull: Traffic = { requests: 0, sent: 0, received: 0 };
  const a = await SimDevice.sign(server, { email: 'a@example.org', name: 'A', fetch: counted(push) });
  const b = await SimDevice.sign(server, { email: 'a@example.org', name: 'B', fetch: counted(pull) });
  try {
    await a.api.putProject(PROJECT, { title: 'Banc' });
    await a.engine.syncNow();
    await b.engine.syncNow();
    const doc = await a.doc(PROJECT, DOC);
    for (let i = 0; i < UPDATES; i++) await a.edit(PROJECT, DOC, () => doc.getText('t').insert(doc.getText('t').length, text));
    const own = (await a.storage.outboxEntries({ projectId: PROJECT })).reduce((sum, entry) => sum + entry.update.byteLength, 0);
    for (const traffic of [push, pull]) Object.assign(traffic, { requests: 0, sent: 0, received: 0 });
    const started = performance.now();
    await a.engine.syncNow();
    const pushed = performance.now();
    await b.engine.syncNow();
    const converged = performance.now();
    const same = (await b.doc(PROJECT, DOC)).getText('t').toString() === doc.getText('t').toString();
    const wire = push.sent + push.received + pull.sent + pull.received;
    figures.set(label, [
      label,
      `  updates: ${UPDATES}, their own bytes: ${own}, converged: ${same}`,
      `  push: ${push.requests} requests, ${push.sent} bytes sent, ${push.received} received, ${(pushed - started).toFixed(0)} ms`,
      `  pull: ${pull.requests} requests, ${pull.sent} bytes sent, ${pull.received} received, ${(converged - pushed).toFixed(0)} ms`,
      `  wire bytes / own bytes: ${(wire / own).toFixed(2)} (goal 1.20); time to converge: ${(converged - started).toFixed(0)} ms`,
    ]);
  } finally {
    await a.close();
    await b.close();
    await server.close();
  }
}

const once = { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 };
describe('sync between two devices on loopback', () => {
  bench(`push and pull ${UPDATES} keystrokes`, () => run('one character per update', 'a'), once);
  bench(`push and pull ${UPDATES} sentences`, () => run('one 200-character sentence per update', 'Il pleuvait sur la ville depuis trois jours, et personne ne savait plus très bien ce qui était arrivé au pont de pierre. '.repeat(2).slice(0, 200)), once);
});

afterAll(() => {
  console.log(['', ...[...figures.values()].flat(), ''].join('\n'));
});
