// The account server alone in its own process, for tests that kill it:
// node <bundle> <state folder>. Prints "listening <url>" once it answers.
import { AccountServer } from '@ombrail/account-server';

const folder = process.argv[2];
if (!folder) throw new Error('a state folder is needed');
const server = await AccountServer.start({ folder, verifyOnRegistration: true });
process.stdout.write(`listening ${server.url}\n`);
