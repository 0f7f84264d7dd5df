// The stateful account server on loopback, for `make run` and the real-window
// tests: node scripts/account-server.mjs --folder <state folder> --port <port>
// Prints "listening <url>" once it answers; stops on SIGINT or SIGTERM.
import { parseArgs } from 'node:util';
import { runnerImport } from 'vite';

const { values } = parseArgs({ options: { folder: { type: 'string' }, port: { type: 'string', default: '0' } } });
const port = Number(values.port);
if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error(`not a port: ${values.port}`);

const { module } = await runnerImport(new URL('../tests/server/src/account-server.ts', import.meta.url).pathname);
const server = await module.AccountServer.start({ folder: values.folder, port });
console.log(`listening ${server.url}`);
const stop = () => void server.close().then(() => process.exit(0));
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
