// The stateful account server on loopback, for `make run` and the real-window
// tests: node scripts/account-server.mjs --folder <state folder> --port <port>
// (the folder holds its SQLite database and the files writers upload).
// --public-origin and --read-path say where readers open the web pages: a
// read link's address is the origin, the path, then the link's token (by
// default this server's own origin and "/app/read/", the web build's).
// --pages <folder> serves a web build there under /app.
// Prints "listening <url>" once it answers; stops on SIGINT or SIGTERM. With
// --log, each request as "REQUEST <method> <path> auth=<bearer|none>
// lang=<Accept-Language>" (never the bearer token, nor an invitation's or a
// read link's token in the path).
import { parseArgs } from 'node:util';
import { runnerImport } from 'vite';

const { values } = parseArgs({
  options: {
    folder: { type: 'string' },
    port: { type: 'string', default: '0' },
    log: { type: 'boolean', default: false },
    'public-origin': { type: 'string' },
    'read-path': { type: 'string' },
    pages: { type: 'string' },
  },
});
const port = Number(values.port);
if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error(`not a port: ${values.port}`);

const { module } = await runnerImport(new URL('../apps/account-server/src/account-server.ts', import.meta.url).pathname);
// It sends no mail, so a new address could never be verified: it counts as verified at once.
const server = await module.AccountServer.start({
  folder: values.folder,
  port,
  verifyOnRegistration: true,
  publicOrigin: values['public-origin'],
  readPath: values['read-path'],
  pages: values.pages,
});
// No test reads this process's record of requests: it keeps none, or every
// uploaded file would stay in memory for as long as it runs.
const requests = server.http.requests;
requests.push = (...recorded) => {
  if (values.log) {
    for (const { method, path, headers } of recorded) {
      const auth = String(headers.authorization ?? '').startsWith('Bearer ') ? 'bearer' : 'none';
      console.log(`REQUEST ${method} ${module.loggedPath(path)} auth=${auth} lang=${headers['accept-language'] ?? ''}`);
    }
  }
  return requests.length;
};
console.log(`listening ${server.url}`);
const stop = () => void server.close().then(() => process.exit(0));
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
