// The account, security, writing and sync settings inside the real window,
// against the local account server on the port the build names (run by
// settings.sh; the desktop page has desktop-settings.sh): at 1,440×900
// and 1,024×700 the pages never scroll as a whole and pass nothing beyond the
// right edge; Maj+Ctrl+F pressed on the account page opens the palette with
// an empty field and its actions; then a change of language on the account
// page turns the page to English. With OMBRAIL_SHOTS set, a picture of the screen at each step
// lands in that folder (the last one shows the native menu bar in English).
//   node settings.mjs <window test program> <account origin>
import { spawnSync } from 'node:child_process';
import { check, drive, journey, journeyArgs, load, register, start, until } from './driver.mjs';

const { program, port } = journeyArgs();
const i18n = await load('packages/i18n/src/index.ts');
const fr = i18n.createTranslator('fr').t;
const en = i18n.createTranslator('en').t;
const xdotool = (...args) => spawnSync('xdotool', args, { encoding: 'utf8' });
const shots = process.env.OMBRAIL_SHOTS;
const shoot = (name) => shots && spawnSync('import', ['-window', 'root', `${shots}/${name}.png`]);

/** The page's own measure: whether the document scrolls, and what passes the right edge. */
const shape = (window) =>
  window.run(`
    const root = document.scrollingElement;
    const past = [...document.querySelectorAll('body *')].filter((e) => e.getBoundingClientRect().right > innerWidth + 0.5).map((e) => e.className);
    return { width: innerWidth, height: innerHeight, scrolls: root.scrollHeight > root.clientHeight || root.scrollWidth > root.clientWidth, past: past.slice(0, 3),
      nav: document.querySelector('.om-settings-nav') !== null, rail: document.querySelector('.om-rail a[href]') !== null };`);

/** Waits until the page's text shows `text`: true, or false once the guard is over. */
const shows = (window, text) =>
  until(window, `return document.body.textContent.includes(${JSON.stringify(text)}) ? true : null;`, text).catch(() => false);

await journey(port, async () => {
  const { window } = await start(program);
  await register(window, fr, 'Ada Lovelace', 'ada@example.test', 'correct horse battery');
  const id = xdotool('search', '--sync', '--onlyvisible', '--name', '^Ombrail').stdout.split('\n')[0];
  for (const [width, height] of [
    [1440, 900],
    [1024, 700],
  ]) {
    xdotool('windowsize', '--sync', id, String(width), String(height));
    for (const [route, text] of [
      ['account', 'settings.account.save'],
      ['security', 'settings.security.thisSession'],
      ['writing', 'settings.writing.themes.system'],
      ['sync', 'sync.settings.syncNow'],
    ]) {
      await drive(window, 'go', `/settings/${route}`);
      await drive(window, 'until', route);
      await shows(window, fr(text));
      const seen = await shape(window);
      shoot(`${route}-${width}`);
      check(
        `${route} at ${width}×${height}: no page scroll, nothing past the right edge, side list and rail`,
        !seen.scrolls && seen.past.length === 0 && seen.nav && seen.rail,
        JSON.stringify(seen),
      );
    }
  }

  await drive(window, 'go', '/settings/account');
  await drive(window, 'until', 'account');
  // The search shortcut, as real keys, outside any project: the palette opens
  // on an empty field with what it offers, the shortcut's letter never typed in.
  await shows(window, fr('settings.account.save'));
  xdotool('windowfocus', '--sync', id);
  xdotool('key', 'ctrl+shift+f');
  const palette = await until(
    window,
    "const field = document.querySelector('.om-cmdk input'); return field && document.activeElement === field ? [field.value, document.querySelectorAll('.om-cmdk [role=\"option\"]').length, document.querySelector('.om-cmdk-empty')?.textContent ?? null] : null;",
    'the palette',
  );
  // Whatever was on its way to the field has arrived by the next frames.
  await window.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;');
  const [typed, options, empty] = await window.run("const field = document.querySelector('.om-cmdk input'); return [field.value, document.querySelectorAll('.om-cmdk [role=\"option\"]').length, document.querySelector('.om-cmdk-empty')?.textContent ?? null];");
  check('Maj+Ctrl+F on the settings opens the palette with an empty field and its actions', palette[0] === '' && typed === '' && options > 0 && empty === null, JSON.stringify({ palette, typed, options, empty }));
  xdotool('key', 'Escape');
  await until(window, "return document.querySelector('.om-cmdk') ? null : true;", 'the palette closed');
  // The other language's texts arrive on demand: until they do, the page
  // stays in French, never showing a catalogue key in their place.
  await window.run(`
    window.keysShown = [];
    const isKey = (text) => /^[a-z]+(\\.[a-zA-Z0-9]+){2,}$/.test(text.trim());
    new MutationObserver((changes) => {
      for (const change of changes) {
        const nodes = change.type === 'characterData' ? [change.target] : [...change.addedNodes];
        for (const node of nodes) {
          const texts = node.nodeType === Node.TEXT_NODE ? [node.data] : [...(node.querySelectorAll?.('*') ?? [])].map((e) => e.textContent).concat(node.textContent ?? '');
          window.keysShown.push(...texts.filter(isKey));
        }
      }
    }).observe(document.body, { childList: true, characterData: true, subtree: true });
    return true;`);
  await window.run(`
    const select = [...document.querySelectorAll('label')].find((l) => l.textContent.trim() === ${JSON.stringify(fr('settings.account.language'))});
    const control = document.getElementById(select.htmlFor);
    Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(control, 'en');
    control.dispatchEvent(new Event('change', { bubbles: true }));
    return true;`);
  await drive(window, 'click', fr('settings.account.save'));
  check('the page turns to English once saved', await shows(window, en('settings.account.saved')));
  const lang = await window.run('return [document.documentElement.lang, document.title];');
  const keys = await window.run('return window.keysShown;');
  check('no catalogue key shown while the English texts arrived', keys.length === 0, JSON.stringify(keys.slice(0, 5)));
  check('the document follows in English', lang[0] === 'en' && lang[1].startsWith(en('ui.settingsLayout.sections.account')), JSON.stringify(lang));
  // The bridge is frozen: the page cannot read the bar back. The picture shows it (File, Edit, View, Help).
  shoot('english');
  await window.kill();
});
