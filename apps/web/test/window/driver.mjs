// Drives the window test program through its standard input: each line is
// the body of an async function run in the page, answered by an "EVAL" line.
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { runnerImport } from 'vite';

const SERVICE = 'app.ombrail.desktop';
let printed = '';

/** Everything every launch printed so far. */
export const output = () => printed;

export const secret = (account) => {
  const found = spawnSync('secret-tool', ['lookup', 'service', SERVICE, 'account', account], { encoding: 'utf8' });
  return found.status === 0 ? found.stdout : null;
};

/** One launch of the program, driven line by line; `env` gives it data folders of its own. */
export function launch(program, link, env = process.env) {
  const child = spawn(program, [link], { stdio: ['pipe', 'pipe', 'pipe'], env });
  const lines = [];
  /** When each line arrived (ms since the epoch). */
  const arrivals = [];
  const waiters = [];
  const buffers = { out: '', err: '' };
  const take = (stream) => (chunk) => {
    printed += chunk;
    buffers[stream] += chunk;
    const parts = buffers[stream].split('\n');
    buffers[stream] = parts.pop();
    for (const line of parts) {
      lines.push(line);
      arrivals.push(Date.now());
      for (const waiter of [...waiters]) waiter();
    }
  };
  child.stdout.setEncoding('utf8').on('data', take('out'));
  child.stderr.setEncoding('utf8').on('data', take('err'));
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  let seen = 0;
  /**
   * The next line (after the last one read) matching `pattern`. The wait
   * only guards against a hang: on two cores shared with a build and other
   * windows, one step of the page can take many seconds.
   */
  const next = (pattern, ms = 60_000) =>
    new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        waiters.splice(waiters.indexOf(look), 1);
        reject(new Error(`no ${pattern} within ${ms} ms`));
      }, ms);
      function look() {
        while (seen < lines.length) {
          const match = pattern.exec(lines[seen++]);
          if (match) {
            clearTimeout(timer);
            waiters.splice(waiters.indexOf(look), 1);
            resolve(match);
            return;
          }
        }
      }
      waiters.push(look);
      look();
    });
  return {
    pid: child.pid,
    exited,
    next,
    /** The lines the program printed between two moments (ms since the epoch). */
    printedBetween: (from, to) => lines.filter((_, at) => arrivals[at] >= from && arrivals[at] <= to),
    async run(body) {
      child.stdin.write(`${body.replace(/\n/g, ' ')}\n`);
      const [, kind, value] = await next(/^(EVAL|EVAL_ERROR) (.*)$/);
      if (kind === 'EVAL_ERROR') throw new Error(value);
      return JSON.parse(value);
    },
    kill: () => {
      child.kill('SIGKILL');
      return exited;
    },
  };
}

export const drive = (window, method, ...args) => window.run(`return await window.drive.${method}(...${JSON.stringify(args)});`);


/** The repository's root. */
export const root = join(import.meta.dirname, '../../../..');
/** A module of the repository, TypeScript included, through Vite's runner. */
export const load = async (path) => (await runnerImport(join(root, path))).module;

/** A journey's arguments (`node <journey>.mjs <window test program> <account origin>`) and the origin's port. */
export function journeyArgs() {
  const [program, origin] = process.argv.slice(2);
  const port = Number(/^http:\/\/127\.0\.0\.1:(\d+)$/.exec(origin ?? '')?.[1]);
  return { program, origin, port };
}

let failures = 0;

/** Prints "PASS <name>" or "FAIL <name> <detail>"; one failure fails the journey. */
export function check(name, ok, detail = '') {
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${ok ? '' : ` ${detail}`}`);
  if (!ok) failures += 1;
}

/**
 * Runs `body` against a local account server on `port`, then exits: 1 after
 * a failed check, or a throw (reported with everything the program printed).
 */
export async function journey(port, body) {
  const { AccountServer } = await load('apps/account-server/src/account-server.ts');
  const server = await AccountServer.start({ port });
  try {
    await body(server);
  } catch (error) {
    check('the run ended', false, String(error));
    console.log(output());
  } finally {
    await server.close();
  }
  process.exit(failures === 0 ? 0 : 1);
}


/**
 * A page script's opening: the element `element` (an expression) bound to
 * `text`, focused, with the caret at its end; the script returns null when
 * the element is not there yet.
 */
export const caretAtEndScript = (element) => `
  const text = ${element};
  if (!text) return null;
  text.focus();
  const range = document.createRange();
  range.selectNodeContents(text);
  range.collapse(false);
  getSelection().removeAllRanges();
  getSelection().addRange(range);`;
/**
 * A page script answering the middle of a binder row's title in the window's
 * coordinates (the menu bar above the page included), for a real click;
 * null while the row is not there.
 */
export const binderRowPoint = (id) => `
  const row = document.querySelector('.om-app-binder [role="treeitem"][data-id="${id}"]');
  if (!row) return null;
  row.scrollIntoView({ block: 'nearest' });
  const box = (row.querySelector('.om-bnode-title') ?? row).getBoundingClientRect();
  return { x: Math.round(box.left + box.width / 2), y: Math.round(window.outerHeight - window.innerHeight + box.top + box.height / 2) };`;

/**
 * The page at rest: for 2 s in a row no 50 ms timer of its came more than
 * 100 ms late, so nothing left by a fill or a navigation (saving, indexing,
 * a sync cycle) is still running when a measure starts.
 */
export const AT_REST = `
  let late = 0;
  for (let tick = 0; tick < 40; tick++) {
    const asked = performance.now();
    await new Promise((resolve) => setTimeout(resolve, 50));
    late = Math.max(late, performance.now() - asked - 50);
  }
  return late < 100 ? true : null;`;

/** Fresh data folders, so that a second program neither hands its link to the first nor shares its account. */
export function freshEnv() {
  const home = mkdtempSync(join(tmpdir(), 'ombrail-window-'));
  for (const sub of ['data', 'config', 'cache']) mkdirSync(join(home, sub));
  mkdirSync(join(home, 'run'), { mode: 0o700 });
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: `${home}/data`, XDG_CONFIG_HOME: `${home}/config`, XDG_CACHE_HOME: `${home}/cache`, XDG_RUNTIME_DIR: `${home}/run` };
  return { env, remove: () => rmSync(home, { recursive: true, force: true }) };
}

/**
 * Runs `body` in the page until it answers something other than null; the
 * limit only guards against a hang (see `next`), as long as a page step's.
 */
export async function until(window, body, what, ms = 60_000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await window.run(body);
    if (value !== null) return value;
    if (Date.now() > end) throw new Error(`no ${what} within ${ms} ms`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/** A launch on the driving link; resolves once the page says where it landed. */
export async function start(program) {
  const window = launch(program, 'ombrail://open/drive');
  // A cold start of the program and its web processes on a loaded machine.
  const [, landed] = await window.next(/WINDOW driven "(.*)"/, 120_000);
  return { window, landed };
}

/** A new account through the registration form, up to the library. */
export async function register(window, fr, name, email, password) {
  await drive(window, 'go', '/register');
  await drive(window, 'until', 'register');
  await drive(window, 'fill', fr('auth.fields.name'), name);
  await drive(window, 'fill', fr('auth.fields.email'), email);
  await drive(window, 'fill', fr('auth.fields.password'), password);
  await drive(window, 'click', fr('auth.register.submit'));
  await drive(window, 'until', 'home');
}

/** The window a program of ours shows (its process id): for xdotool. */
export const windowOfProcess = (pid) =>
  spawnSync('xdotool', ['search', '--sync', '--onlyvisible', '--pid', String(pid)], { encoding: 'utf8' }).stdout.trim().split('\n')[0];

/** Asks the binder's add menu for a new scene; the page then opens it. */
export async function addSceneFromBinder(window, fr) {
  await until(window, `const add = document.querySelector('.om-app-binder .om-binder-head button[aria-label="${fr('ui.binder.add')}"]'); if (!add) return null; add.click(); return true;`, 'the binder\'s add button');
  await until(window, `const item = [...document.querySelectorAll('[role="menuitem"]')].find((m) => m.textContent.includes(${JSON.stringify(fr('project.add.scene'))})); if (!item) return null; item.click(); return true;`, 'the add menu\'s scene');
}

/** A new project through its form, up to its first scene. */
export async function newProject(window, fr, title) {
  await drive(window, 'go', '/projects/new');
  await drive(window, 'until', 'new project');
  await drive(window, 'fill', fr('library.newProjectPage.titleLabel'), title);
  await drive(window, 'click', fr('library.newProjectPage.create'));
  await drive(window, 'until', 'node');
}
