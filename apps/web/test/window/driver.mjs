// Drives the window test program through its standard input: each line is
// the body of an async function run in the page, answered by an "EVAL" line.
import { spawn, spawnSync } from 'node:child_process';

const SERVICE = 'app.ombrail.desktop';
let printed = '';

/** Everything every launch printed so far. */
export const output = () => printed;

export const secret = (account) => {
  const found = spawnSync('secret-tool', ['lookup', 'service', SERVICE, 'account', account], { encoding: 'utf8' });
  return found.status === 0 ? found.stdout : null;
};

/** One launch of the program, driven line by line. */
export function launch(program, link) {
  const child = spawn(program, [link], { stdio: ['pipe', 'pipe', 'pipe'] });
  const lines = [];
  const waiters = [];
  let buffer = '';
  const take = (chunk) => {
    printed += chunk;
    buffer += chunk;
    const parts = buffer.split('\n');
    buffer = parts.pop();
    for (const line of parts) {
      lines.push(line);
      for (const waiter of [...waiters]) waiter();
    }
  };
  child.stdout.setEncoding('utf8').on('data', take);
  child.stderr.setEncoding('utf8').on('data', take);
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  let seen = 0;
  /** The next line (after the last one read) matching `pattern`. */
  const next = (pattern, ms = 20_000) =>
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
    exited,
    next,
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

