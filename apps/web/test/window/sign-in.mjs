// Signing in inside the real window, against the local account server on the
// port the build names, in a keyring session of its own (run by sign-in.sh):
// registration, sign-out and sign-in with the keyring's token; a restart
// after a kill, with and without "stay signed in"; a magic link handed over
// by a second launch (and one asked for by a browser, refused); a second
// factor with a trusted device. The page is driven through the test
// program's standard input. Prints "PASS <check>" or "FAIL <check> ..." lines.
//   node sign-in.mjs <window test program> <account origin>
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { check, drive, journey, journeyArgs, launch, load, output, register, secret, start } from './driver.mjs';

const { program, origin, port } = journeyArgs();
const fr = (await load('packages/i18n/src/index.ts')).createTranslator('fr').t;

const EMAIL = 'ada@example.test';
const PASSWORD = 'correct horse battery';

async function signIn(window, remember = true) {
  await drive(window, 'fill', fr('auth.fields.email'), EMAIL);
  await drive(window, 'fill', fr('auth.fields.password'), PASSWORD);
  await drive(window, 'tick', fr('auth.login.remember'), remember);
  await drive(window, 'click', fr('auth.login.submit'));
}

await journey(port, async (server) => {
  // Registration, then sign-out and sign-in.
  let { window, landed } = await start(program);
  check('signed out at first', landed === 'login', landed);
  await register(window, fr, 'Ada Lovelace', EMAIL, PASSWORD);
  const issued = secret('api-token');
  const me = await fetch(`${origin}/api/v1/me`, { headers: { Authorization: `Bearer ${issued}` } });
  check('registration keeps the issued token in the keyring', issued !== null && me.status === 200, String(me.status));
  await drive(window, 'signOut', fr('library.account'), fr('app.home.logout'));
  await drive(window, 'until', 'login');
  check('sign-out deletes the token', secret('api-token') === null);
  await signIn(window);
  await drive(window, 'until', 'home');
  const token = secret('api-token');
  check('sign-in stores a new token', token !== null && token !== issued);

  // A kill and a restart open the library; not after "stay signed in" unchecked.
  await window.kill();
  ({ window, landed } = await start(program));
  check('a restart opens the library', landed === 'home', landed);
  await drive(window, 'signOut', fr('library.account'), fr('app.home.logout'));
  await drive(window, 'until', 'login');
  await signIn(window, false);
  await drive(window, 'until', 'home');
  check('unchecked, the token stays out of the keyring', secret('api-token') === null);
  await window.kill();
  ({ window, landed } = await start(program));
  check('unchecked, a restart asks to sign in', landed === 'login', landed);

  // A magic link, handed over by a second launch; one asked for by a browser is refused.
  await drive(window, 'fill', fr('auth.fields.email'), EMAIL);
  await drive(window, 'click', fr('auth.login.magic'));
  await drive(window, 'until', 'magic sent');
  const mailed = server.lastMail(EMAIL);
  check('the link is the program\'s own', /^ombrail:\/\/auth\/magic\?token=[\w-]{43}$/.test(mailed?.link ?? ''), mailed?.link);
  check('the binding is in the keyring', secret('magic-binding') !== null);
  server.advanceClock(61_000);
  await fetch(`${origin}/api/v1/auth/magic-link`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-XSRF-TOKEN': server.http.csrfToken },
    body: JSON.stringify({ email: EMAIL }),
  });
  const browserLink = `ombrail://auth/magic?token=${server.lastMail(EMAIL).token}`;
  check('a second launch with a browser\'s link exits 0', (await launch(program, browserLink).exited) === 0);
  await drive(window, 'until', 'magic consume');
  const refused = await drive(window, 'settled', fr('auth.magic.invalidTitle'));
  check('a browser\'s link is refused', refused.includes(fr('auth.magic.invalidTitle')), refused);
  check('a second launch with the link exits 0', (await launch(program, mailed.link).exited) === 0);
  await drive(window, 'until', 'home');
  check('the link signs in and its binding is deleted', secret('magic-binding') === null && secret('api-token') !== null);

  // A second factor with trust, then a sign-in that skips it.
  server.enableTwoFactor(EMAIL);
  await drive(window, 'signOut', fr('library.account'), fr('app.home.logout'));
  await drive(window, 'until', 'login');
  await signIn(window);
  await drive(window, 'until', 'two-factor');
  await drive(window, 'paste', server.twoFactorCode(EMAIL));
  await drive(window, 'tick', fr('auth.twoFactor.trust'), true);
  await drive(window, 'click', fr('auth.twoFactor.submit'));
  await drive(window, 'until', 'home');
  check('trusting the device keeps its token in the keyring', secret('trusted-device') !== null);
  await drive(window, 'signOut', fr('library.account'), fr('app.home.logout'));
  await drive(window, 'until', 'login');
  const challenges = () => server.http.requestsTo('POST', '/api/v1/auth/two-factor/challenge').length;
  const answered = challenges();
  await signIn(window);
  await drive(window, 'until', 'home');
  check('a trusted device skips the second factor', challenges() === answered);

  const last = secret('api-token');
  const home = process.env.HOME;
  const grep = spawnSync('grep', ['-rla', last, home], { encoding: 'utf8' });
  check('the token is in no file of HOME', grep.status === 1, grep.stdout);
  check('the token is not in the program\'s output', [last, token, issued].every((t) => !output().includes(t)));
  // The web process may write elsewhere: sign-in.sh also looks for them in everything printed.
  if (process.env.OMBRAIL_TOKENS_FILE) writeFileSync(process.env.OMBRAIL_TOKENS_FILE, `${[issued, token, last].join('\n')}\n`);
  await window.kill();
});
