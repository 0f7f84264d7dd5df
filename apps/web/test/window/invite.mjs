// A second launch with an invitation link while the program runs, in the real
// window (run by invite.sh): the later launch hands the link over and ends,
// and the running window shows that invitation, its token out of the address.
// Prints "PASS <check>" or "FAIL <check> ...".
//   node invite.mjs <window test program> <account origin>
import { check, drive, journey, journeyArgs, launch, load, register, start, until } from './driver.mjs';

const { program, port } = journeyArgs();
const fr = (await load('packages/i18n/src/index.ts')).createTranslator('fr').t;

const TOKEN = 'invitation-Les-marees-0123';
const PREVIEW = {
  project_title: 'Les marées',
  inviter_name: 'Ana',
  role: 'coauthor',
  email_hint: 'a…@example.test',
  expires_at: '2099-12-20T10:00:00Z',
  account_exists: true,
};

await journey(port, async (server) => {
  const { window } = await start(program);
  await register(window, fr, 'Ada Lovelace', 'ada@example.test', 'correct horse battery');
  server.http.on('GET', `/api/v1/invitations/${TOKEN}`, { status: 200, body: { data: PREVIEW } });

  const later = launch(program, `ombrail://invite?token=${TOKEN}`);
  const code = await Promise.race([later.exited, new Promise((resolve) => setTimeout(() => resolve('still running'), 30_000))]);
  if (code === 'still running') await later.kill();
  check('the later launch hands the link over and ends', code === 0, String(code));

  await drive(window, 'until', 'invite');
  const title = fr('invite.title', { inviter: PREVIEW.inviter_name, title: PREVIEW.project_title });
  const shown = await until(window, `return document.body.textContent.includes(${JSON.stringify(title)}) ? true : null;`, 'the invitation').catch(() =>
    window.run('return document.body.textContent.slice(0, 300);'),
  );
  check('the running window shows the invitation', shown === true, String(shown));
  const [, address] = await drive(window, 'route');
  check('the token leaves the address', address.startsWith('/invite') && !address.includes(TOKEN), address);
  await window.kill();
});
