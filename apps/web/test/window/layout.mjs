// The frame of the library and of the editor page in the real window, at
// 1,440×900 and 1,024×700 (run by layout.sh): first a visitor's pages (sign-in,
// an invitation as its link shows it and one no longer valid, a public page's
// status), then a novel with a long title, a 60-paragraph scene, an entity
// named by one long word and a sheet template named by a long sentence, then
// the frame check of frame.mjs on the library, the settings, the plan views
// (the outline with its default columns and with every one, its title column
// readable), the world (the template's tab current), the versions, the
// statistics, the share dialog (its actions in view) and on the scene wheeled
// past its end. Screenshots in build/artifacts/window.
// Then the desktop's own: the window's icon, and the right-click menu (the
// editing items in the text, no menu on the library); then what floats over
// the editor and the library, open (floating.mjs).
//   node layout.mjs <window test program> <account origin>
import { spawnSync } from 'node:child_process';
import { check, drive, journey, journeyArgs, load, newProject, register, start, until } from './driver.mjs';
import { checkFloating } from './floating.mjs';
import { checkFrame, wheelDown, windowId } from './frame.mjs';

const { program, port } = journeyArgs();
const fr = (await load('packages/i18n/src/index.ts')).createTranslator('fr').t;

const TITLE = "Les Saisons d'Ombre, ou la longue chronique des marées d'hiver sur le port de Brest";
const LONG_NAME = 'Anticonstitutionnellementextraordinairementinterminablementlongissime';
const OUTLINE_COLUMNS = ['title', 'synopsis', 'status', 'label', 'pov', 'when', 'words', 'goal', 'keywords', 'entities'];
const TEMPLATE = 'Personnages secondaires rencontrés sur les quais du port de Brest pendant les tempêtes d’hiver';
const INVITATION = 'invitation-Les-marees-0123';
const PREVIEW = {
  project_title: 'Les marées du port de Brest, chronique d’un hiver sans fin',
  inviter_name: 'Ana',
  role: 'coauthor',
  email_hint: 'a…@example.test',
  expires_at: '2099-12-20T10:00:00Z',
  account_exists: false,
};
const PARAGRAPHS = Array.from({ length: 60 }, (_, i) => `Paragraphe ${i + 1} : la neige tombait sur le port, et les quais se taisaient sous le vent du large.`);

await journey(port, async (server) => {
  const { window } = await start(program);
  server.http.on('GET', `/api/v1/invitations/${INVITATION}`, { status: 200, body: { data: PREVIEW } });
  /** Runs in the page until its first-level heading reads `text`. */
  const headed = (text) => (window) =>
    until(window, `return [...document.querySelectorAll('h1')].some((h) => h.textContent.includes(${JSON.stringify(text)})) ? true : null;`, `the heading ${text}`);
  // A visitor's pages, outside the signed-in shell.
  await checkFrame(window, [
    { name: 'sign-in', to: '/login', route: 'login', shell: '.om-auth' },
    // No token: the invitation is no longer valid.
    { name: 'invitation-invalid', to: '/invite', route: 'invite', shell: '.om-auth', prepare: headed(fr('invite.invalid.title')) },
    {
      name: 'invitation',
      to: '/invite',
      route: 'invite',
      shell: '.om-auth',
      prepare: async (window) => {
        await window.run(`location.hash = ${JSON.stringify(`/invite?token=${INVITATION}`)}; return true;`);
        await headed(fr('invite.title', { inviter: PREVIEW.inviter_name, title: PREVIEW.project_title }))(window);
      },
    },
    { name: 'public-unavailable', to: '/read/lien-inconnu-0123', route: 'public read', shell: '.om-read--status', prepare: headed(fr('public.unavailable.title')) },
  ]);
  await register(window, fr, 'Ada Lovelace', 'ada@example.test', 'correct horse battery');
  await newProject(window, fr, TITLE);
  const scene = await window.run('return location.hash.slice(1) || location.pathname;');
  const project = scene.replace(/\/n\/.*$/, '');
  // The scene's text pasted as a writer pastes it: one paragraph a line.
  await until(window, "const e = document.querySelector('.om-app-content .ProseMirror'); if (!e) return null; e.focus(); return true;", 'editor');
  await window.run(`
    const data = new DataTransfer();
    data.setData('text/plain', ${JSON.stringify(PARAGRAPHS.join('\n'))});
    document.querySelector('.om-app-content .ProseMirror').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    return true;`);
  const count = await until(window, "const n = document.querySelectorAll('.om-app-content .ProseMirror p').length; return n >= 60 ? n : null;", '60 paragraphs');
  check('the scene holds 60 paragraphs', count >= 60, String(count));

  // A world entity named by one long unbroken word, as a pasted identifier can be.
  await drive(window, 'go', `${project}/entities`);
  await drive(window, 'until', 'entities');
  await drive(window, 'click', fr('world.actions.newEntity'));
  await drive(window, 'fill', fr('world.create.name'), LONG_NAME);
  await drive(window, 'click', fr('world.create.submit'));
  await drive(window, 'until', 'entity');
  const entity = await window.run('return location.hash.slice(1) || location.pathname;');
  // A sheet template of the writer's own, named by a long sentence: its tab is cut, never the row.
  await drive(window, 'go', `${project}/entities`);
  await drive(window, 'until', 'entities');
  await drive(window, 'click', fr('world.actions.templates'));
  await drive(window, 'click', fr('world.templates.add'));
  await until(window, `return document.querySelector('[role="dialog"] [aria-pressed="true"]')?.textContent === ${JSON.stringify(fr('world.templates.newName'))} ? true : null;`, 'the new template');
  await drive(window, 'fill', fr('world.templates.name'), TEMPLATE);
  await until(window, `return [...document.querySelectorAll('.om-tab')].some((tab) => tab.textContent.includes(${JSON.stringify(TEMPLATE)})) ? true : null;`, "the template's tab");

  /** The outline with the given columns (none: the default ones), drawn afresh. */
  const outlineWith = (columns) => async (window) => {
    await window.run(`${columns ? `localStorage.setItem('ombrail.outline.columns', ${JSON.stringify(JSON.stringify(columns))});` : "localStorage.removeItem('ombrail.outline.columns');"} return true;`);
    await drive(window, 'go', `${project}/plan/cork`);
    await drive(window, 'until', 'corkboard');
    await drive(window, 'go', `${project}/plan/outline`);
    await drive(window, 'until', 'outline');
    await until(window, "return document.querySelector('.om-outliner th') ? true : null;", 'the outline');
  };
  /** The outline's title column stays readable, and the table scrolls sideways inside its own frame. */
  const titleColumn = async (window, at) => {
    const [title, frame, table] = await window.run(`
      const w = (e) => Math.round(e.getBoundingClientRect().width);
      return [w(document.querySelector('.om-outliner th')), w(document.querySelector('.om-table-wrap')), document.querySelector('.om-table-wrap').scrollWidth];`);
    check(`${at}: the outline's title column keeps a readable width`, title >= 240, `${title} px`);
    check(`${at}: a table wider than its frame scrolls inside it`, table <= frame || (await window.run("return getComputedStyle(document.querySelector('.om-table-wrap')).overflowX;")) === 'auto', `${table} in ${frame}`);
  };
  /** The dialog's own actions stay in the window: the body scrolls, not the dialog. */
  const actionsInView = async (window, at) => {
    const [bottom, height] = await window.run("const a = document.querySelector('[role=\"dialog\"] .om-modal-actions'); return [a ? Math.round(a.getBoundingClientRect().bottom) : null, innerHeight];");
    check(`${at}: the dialog's actions are in view`, bottom !== null && bottom <= height, JSON.stringify([bottom, height]));
  };

  await checkFrame(window, [
    { name: 'library', to: '/', route: 'home' },
    { name: 'settings-writing', to: '/settings/writing', route: 'writing' },
    { name: 'settings-sync', to: '/settings/sync', route: 'sync' },
    { name: 'settings-desktop', to: '/settings/desktop', route: 'desktop' },
    // The charts drawn, their labels among the texts checked.
    { name: 'stats', to: '/stats', route: 'stats', prepare: (window) => until(window, "return document.querySelector('.om-chart-label') ? true : null;", 'the charts') },
    { name: 'notifications', to: '/notifications', route: 'notifications' },
    { name: 'settings-account', to: '/settings/account', route: 'account' },
    { name: 'settings-security', to: '/settings/security', route: 'security' },
    { name: 'new-project', to: '/projects/new', route: 'new project' },
    // The history beside the comparison: no first-level heading of its own.
    { name: 'versions', to: `${scene}/versions`, route: 'versions', heading: false },
    { name: 'entity', to: entity, route: 'entity', heading: false },
    { name: 'outline-every-column', to: `${project}/plan/outline`, route: 'outline', heading: false, prepare: outlineWith(OUTLINE_COLUMNS), check: titleColumn },
    // The plan, world and research pages are titled by the top bar's trail alone: no heading to measure.
    ...[
      ['corkboard', 'plan/cork', false],
      ['outline', 'plan/outline', false],
      ['timeline', 'plan/timeline', false],
      ['entities', 'entities', false],
      ['research', 'research', false],
      ['search', 'search'],
      ['share', 'share'],
      ['activity', 'activity'],
    ].map(([route, path, heading]) => ({
      name: route,
      to: `${project}/${path}`,
      route,
      heading,
      check: { outline: titleColumn, share: actionsInView }[route],
      prepare: {
        outline: outlineWith(null),
        // The template's tab current, as the writer leaves it after looking at its sheets.
        entities: (window) =>
          until(window, `const tab = [...document.querySelectorAll('.om-tab')].find((e) => e.textContent.includes(${JSON.stringify(TEMPLATE)})); if (!tab) return null; tab.click(); return tab.getAttribute('aria-selected') === 'true' ? true : null;`, "the template's tab"),
        // The share dialog opens over the editor page, whose own module may still be on its way.
        share: (window) => until(window, "return document.querySelector('.om-rail') && document.querySelector('.om-app-content .ProseMirror') ? true : null;", 'the editor under the dialog'),
        // The results list drawn, as a writer asking for a word of the scene sees it.
        search: async (window) => {
          await window.run(`location.hash = ${JSON.stringify(`${project}/search?q=neige`)}; return true;`);
          await until(window, "return document.querySelector('.om-search-hits li a') ? true : null;", 'the hits');
        },
      }[route],
    })),
    {
      name: 'editor',
      to: scene,
      route: 'node',
      bars: ['.om-app-ptop', '.om-etoolbar', '.om-statusbar'],
      prepare: async (window, id) => {
        await until(window, "return document.querySelectorAll('.om-app-content .ProseMirror p').length >= 60 ? true : null;", 'the scene');
        await window.run("const s = document.querySelector('.om-editor-scroll'); s.scrollTop = s.scrollHeight; return true;");
        // Wheeled past the end: the manuscript stays at its end, the page stays put.
        await wheelDown(window, id, '.om-editor-scroll', 12);
      },
    },
  ]);

  // The connection dropping and coming back moves no text under the caret.
  const topOf = `const s = document.querySelector('.om-editor-scroll');
    const p = [...s.querySelectorAll('.ProseMirror p')].find((e) => e.getBoundingClientRect().top >= s.getBoundingClientRect().top);
    return Math.round(p.getBoundingClientRect().top);`;
  const before = await window.run(topOf);
  await window.run("window.dispatchEvent(new Event('offline')); return true;");
  await until(window, "return document.querySelector('.om-banner-float .om-offline') ? true : null;", 'the offline notice');
  const offline = await window.run(topOf);
  await window.run("window.dispatchEvent(new Event('online')); return true;");
  await until(window, "return document.querySelector('.om-banner-float') ? null : true;", 'the notice gone');
  const online = await window.run(topOf);
  check('going offline and back moves no text', before === offline && offline === online, `${before} → ${offline} → ${online}`);

  const id = windowId();
  // The icon property starts with the first picture's width and height.
  const icon = spawnSync('xprop', ['-id', id, '-len', '8', '_NET_WM_ICON'], { encoding: 'utf8' }).stdout;
  check('the window has the program\'s icon', /Icon \(256 x 256\)|= 256, 256\b/.test(icon), icon);

  /** Right-clicks the middle of the element matching `selector`; the items the menu shows. */
  const rightClick = async (selector) => {
    const [x, y, menu] = await window.run(`
      const e = document.querySelector(${JSON.stringify(selector)});
      e.scrollIntoView({ block: 'center' });
      const r = e.getBoundingClientRect();
      return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2), window.outerHeight - window.innerHeight];`);
    spawnSync('xdotool', ['mousemove', '--window', id, String(x), String(y + menu), 'click', '3']);
    const [, items] = await window.next(/^CONTEXT_MENU ?(.*)$/);
    spawnSync('xdotool', ['key', 'Escape']);
    return items;
  };
  const inText = await rightClick('.om-app-content .ProseMirror p');
  check('in the text, the menu holds the editing items and no browser item', /^(.* )?cut copy paste/.test(inText) && /select-all/.test(inText) && !/other/.test(inText), inText);
  await drive(window, 'go', '/');
  await drive(window, 'until', 'home');
  const onPage = await rightClick('.om-phead h1');
  check('on the library, no menu', onPage === '', onPage);

  // What floats over the editor and the library, open, at both sizes; it ends on the library's grid.
  await checkFloating(window, { fr, scene, title: TITLE });

  // The list view: one row is a row's height; its cover opens the project.
  await window.run(`document.querySelector('button[aria-label=${JSON.stringify(fr('library.view.list'))}]').click(); return true;`);
  await until(window, "return document.querySelector('.om-pcard--row') ? true : null;", 'the list view');
  const row = await window.run(`
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return Math.round(document.querySelector('.om-pcard--row').getBoundingClientRect().height);`);
  check('a row of the list view is no taller than a row', row > 0 && row < 160, String(row));
  await window.run("document.querySelector('.om-pcard .om-cover').click(); return true;");
  const opened = await until(window, "const name = window.drive.route()[0]; return name === 'home' ? null : name;", 'the project');
  check('the cover opens the project', opened === 'project home' || opened === 'node', String(opened));
  await window.kill();
});
