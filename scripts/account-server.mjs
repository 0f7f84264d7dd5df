// The stateful account server on loopback, for `make run` and the real-window
// tests: node scripts/account-server.mjs --folder <state folder> --port <port>
// Prints "listening <url>" once it answers; stops on SIGINT or SIGTERM. With
// --log, each request as "REQUEST <method> <path> auth=<bearer|none>
// lang=<Accept-Language>" (never the token itself).
import { parseArgs } from 'node:util';
import { runnerImport } from 'vite';

const { values } = parseArgs({ options: { folder: { type: 'string' }, port: { type: 'string', default: '0' }, log: { type: 'boolean', default: false } } });
const port = Number(values.port);
if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error(`not a port: ${values.port}`);

const { module } = await runnerImport(new URL('../tests/server/src/account-server.ts', import.meta.url).pathname);
// It sends no mail, so a new address could never be verified: it counts as verified at once.
const server = await module.AccountServer.start({ folder: values.folder, port, verifyOnRegistration: true });
if (values.log) {
  const requests = server.http.requests;
  requests.push = (...recorded) => {
    for (const { method, path, headers } of recorded) {
      const auth = String(headers.authorization ?? '').startsWith('Bearer ') ? 'bearer' : 'none';
      console.log(`REQUEST ${method} ${path} auth=${auth} lang=${headers['accept-language'] ?? ''}`);
    }
    return Array.prototype.push.apply(requests, recorded);
  };
}
console.log(`listening ${server.url}`);
const stop = () => void server.close().then(() => process.exit(0));
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
