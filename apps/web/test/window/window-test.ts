// The desktop build of the application, started as the program starts it
// (what only the tests need is loaded after the first frame),
// then driven from inside the real window. It prints when its first frame is
// drawn; then the link the program was started with says what to do:
// "ombrail://open/check" reports each check as one console line
// "WINDOW <check> <json>", "ombrail://open/bench" (then driven from the
// standard input), "ombrail://open/editor"
// (the editor page's figures), "…/focusbench" and "…/focusbench-bare"
// (focus mode's) and "…/researchbench" (the PDF viewer's) print
// "BENCH <figure> <value>" lines, "…/keybench-bare" and "…/scene-open-bare"
// show the typing and scene-open benchmarks' bare editors,
// "ombrail://open/route" reports where the start-up landed;
// any other link is followed as the program follows it, and the route it
// lands on is reported. Every route the router resolves is printed as
// "WINDOW route [<name>, <address>]". The window then closes itself.
// First: React finds the commit counter's hook as it loads.
import './react-commits';
import { followDeepLink } from '../../src/components/actions';
import { startApp, type Started } from '../../src/main';
import { isOfflineUser, LAST_USER_KEY, ME_KEY } from '../../src/lib/session';
import { call, createIpcDriver, type DeepLink, type Platform } from '../../src/lib/platform';
import type { SqlDriver } from '@ombrail/storage';

const now = () => performance.timeOrigin + performance.now();
const report = (check: string, value: unknown) => console.log(`WINDOW ${check} ${JSON.stringify(value)}`);
const outcome = <T>(promise: Promise<T>) =>
  promise.then(
    (value) => ({ ok: value }),
    (error: { name?: string; code?: string; message?: string }) => ({ error: [error.name, error.code, error.message] }),
  );

/**
 * The time (epoch ms) of the first frame drawn after an element matching
 * `selector` appeared: watched from the page's very start, so a driver asking
 * later still gets the moment the writer saw it. The watch ends after a
 * minute (NaN): the typing journeys never pay for it.
 */
function paintedAt(selector: string): Promise<number> {
  return new Promise((resolve) => {
    const seen = () => {
      // Built but not yet shown (the page waits for the window's menu bar) is not painted.
      const found = document.querySelector(selector);
      if (!found || getComputedStyle(found).visibility !== 'visible') return false;
      requestAnimationFrame(() => requestAnimationFrame(() => resolve(now())));
      return true;
    };
    if (seen()) return;
    const watch = new MutationObserver(() => {
      if (seen()) stop();
    });
    const limit = setTimeout(() => {
      stop();
      resolve(Number.NaN);
    }, 60_000);
    const stop = () => {
      watch.disconnect();
      clearTimeout(limit);
    };
    watch.observe(document, { childList: true, subtree: true, attributes: true, attributeFilter: ['style'] });
  });
}

/**
 * The time (epoch ms) the frame was first painted: the last start's frame,
 * drawn by the page's first script before this code ran (the page's first
 * contentful paint, as the engine times it), or else the rail.
 */
function framePaintedAt(): Promise<number> {
  if (!document.getElementById('last-frame')) return paintedAt('.om-app .om-rail');
  return new Promise((resolve) => {
    new PerformanceObserver((entries, observer) => {
      const first = entries.getEntriesByName('first-contentful-paint')[0];
      if (!first) return;
      observer.disconnect();
      resolve(performance.timeOrigin + first.startTime);
    }).observe({ type: 'paint', buffered: true });
  });
}

// The start-up benchmark reads these: the frame (the rail), then the library
// itself: its shelves drawn from the local store by the page (a first card,
// or the empty shelf's invitation), not a heading that may come before them,
// nor the last start's picture of them.
const LIBRARY_DRAWN = '#root .om-app [role="tabpanel"] :is(.om-pcard, .om-empty)';
// The same once the page itself is there to act on (the frame before it is inert).
const LIBRARY_LIVE = '#root .om-app .om-wrap:not([inert]) [role="tabpanel"] :is(.om-pcard, .om-empty)';
const painted = { frame: framePaintedAt(), library: paintedAt(LIBRARY_DRAWN), live: paintedAt(LIBRARY_LIVE) };
// The page's height as its code starts, before the window's menu bar is set.
const firstHeight = window.innerHeight;
Object.assign(window, { painted, firstHeight });

/** How long a driven step waits for the page: a guard against hangs, for a loaded machine. */
const PAGE_WAIT_MS = 30_000;
/** What `find` finds once it finds it, polled for at most PAGE_WAIT_MS (then null). */
async function waitFor<T>(find: () => T | null | undefined): Promise<T | null> {
  const end = Date.now() + PAGE_WAIT_MS;
  for (;;) {
    const found = find();
    if (found) return found;
    if (Date.now() > end) return null;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/** Not inside an inert part of the page (the frame shown while the library loads). */
const live = (element: Element) => element.closest('[inert]') === null;

/** Once no look-up of the account is under way. */
function lookUpEnded(queryClient: Started['queryClient']): Promise<void> {
  const ended = () => queryClient.isFetching({ queryKey: ME_KEY }) === 0;
  return new Promise((resolve) => {
    if (ended()) return resolve();
    const stop = queryClient.getQueryCache().subscribe(() => {
      if (!ended()) return;
      stop();
      resolve();
    });
  });
}

const routeName = ({ router }: Started) => router.state.matches.at(-1)?.staticData.name ?? null;

/** The next route the router resolves (the current one when it is idle and `settled` is true). */
function resolved(started: Started, settled: boolean): Promise<string | null> {
  const { router } = started;
  if (settled && router.state.status === 'idle' && router.state.matches.length > 0) return Promise.resolve(routeName(started));
  return new Promise((resolve) => {
    const stop = router.subscribe('onResolved', () => {
      stop();
      resolve(routeName(started));
    });
  });
}

/** A stored PDF read back by `fetch` and a stored PNG drawn by `<img>`, from the object URLs screens get. */
async function assetUrls(storage: Awaited<ReturnType<Platform['openStorage']>>): Promise<[number[], boolean]> {
  const { AssetsService } = await import('../../src/lib/organisation/assets');
  const png = Uint8Array.from(atob(TINY_PNG), (c) => c.charCodeAt(0));
  await storage.putAsset({ id: 'a2', projectId: 'p1', kind: 'image', name: 'dot.png', mime: 'image/png', size: png.byteLength, data: png, uploaded: false, createdAt: 1 });
  const assets = new AssetsService({
    storage, api: null, now: Date.now, onError: () => undefined, online: () => false,
    addWebSource: () => Promise.reject(new Error('unused')),
  });
  const urlOf = async (id: string) => URL.createObjectURL((await assets.load(id))!.blob);
  const bytes = await fetch(await urlOf('a1')).then(
    async (answer) => Array.from(new Uint8Array(await answer.arrayBuffer())),
    () => [],
  );
  const image = new Image();
  const drawn = new Promise<boolean>((resolve) => {
    image.onload = () => resolve(image.naturalWidth === 1);
    image.onerror = () => resolve(false);
  });
  image.src = await urlOf('a2');
  return [bytes, await drawn];
}

const TINY_PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

async function checks(started: Started): Promise<void> {
  const { platform } = started;
  report('platform', [platform.kind, platform.os, platform.appVersion]);
  // No account server answers this run and no account was ever confirmed:
  // the library's route shows the offline screen.
  const landed = await resolved(started, true);
  // The frame lands before the look-up has failed, and "no look-up under way"
  // holds as well before the route's guard has started one: what counts is the
  // offline screen drawn.
  const offline = await waitFor(() => document.querySelector('.om-error h1'));
  report('rendered', [landed, offline?.textContent ?? null]);

  // The account database: created and migrated by the store, read back by a new one.
  const first = await platform.openStorage('window');
  await first.setSetting('window.check', { texte: 'écrit', n: 3 });
  await first.putAsset({
    id: 'a1', projectId: 'p1', kind: 'pdf', name: 'source.pdf', mime: 'application/pdf', size: 3,
    data: new Uint8Array([0, 255, 7]), uploaded: false, createdAt: 1,
  });
  first.close();
  const second = await platform.openStorage('window');
  report('setting', await second.getSetting('window.check'));
  report('asset', Array.from((await second.getAsset('a1'))?.data ?? []));
  report('asset_url', await assetUrls(second));
  const driver = createIpcDriver('ombrail-window');
  report('large_values', await largeValues(driver));
  const { SQLITE_SCHEMA_VERSION } = await import('@ombrail/storage');
  report('user_version', (await driver.select('PRAGMA user_version'))[0]?.['user_version'] === SQLITE_SCHEMA_VERSION);
  report('sql_error', await outcome(driver.select('SELECT * FROM absent')).then((r) => 'error' in r && r.error.slice(0, 2)));
  report('refused', await outcome(call('plugin:process|exit' as never)));

  // The keyring, through the platform's secret store.
  const secrets = platform.secrets!;
  await secrets.set('window-key', 'clé secrète é');
  report('secret', await secrets.get('window-key'));
  await secrets.delete('window-key');
  report('secret_deleted', await secrets.get('window-key'));

  // The updater at the built-in address, where no server answers: a check
  // and an install that both say why.
  report('update_check', await outcome(platform.updater!.check({ reportFailure: true })).then((r) => 'error' in r && r.error.slice(0, 2)));
  report('update_install', await outcome(platform.updater!.install()).then((r) => 'error' in r && r.error.slice(0, 2)));

  // The menu bar from the page's description; the runner presses the new
  // project's accelerator, which the page leaves to the menu. The
  // application installs its own bar again when its texts change (a failed
  // sign-in check may do that at any time here): its handler then takes the
  // command and opens the new project's page.
  const chosen = new Promise<string>((resolve) => {
    void platform.menu!.install((key) => `«${key.replace('desktop.menu.', '')}»`, resolve).then(() => report('menu_installed', true));
    const stop = started.router.subscribe('onResolved', () => {
      if (routeName(started) !== 'new project') return;
      stop();
      resolve('new-project');
    });
  });
  report('menu_command', await chosen);
}

const LARGE_AT = 64 * 1024;

/**
 * Large BLOBs through the page's driver, its base64 and the engine's own
 * decoder: one of 64 KiB, one seen through a view inside a larger buffer and
 * one a byte short, in one call, each read back whole (the runner reads the
 * file too).
 */
async function largeValues(driver: SqlDriver): Promise<[string, number, boolean][]> {
  const pattern = (length: number, seed: number) => Uint8Array.from({ length }, (_, i) => (i * 31 + seed + (i >> 9)) & 255);
  const written = new Map([
    ['big-exact', pattern(LARGE_AT, 1)],
    ['big-view', pattern(3 * LARGE_AT, 2).subarray(7, 7 + 2 * LARGE_AT + 5)],
    ['small', pattern(LARGE_AT - 1, 3)],
  ]);
  await driver.batch([
    { sql: 'INSERT INTO asset_data (id, data) VALUES (?, ?), (?, ?), (?, ?)', params: [...written].flat() },
  ]);
  const rows = await driver.select("SELECT id, data FROM asset_data WHERE id IN ('big-exact', 'big-view', 'small') ORDER BY id");
  return rows.map((row) => {
    const [id, data] = [String(row['id']), row['data']];
    const same = data instanceof Uint8Array && data.length === written.get(id)?.length && data.every((b, i) => b === written.get(id)![i]);
    return [id, data instanceof Uint8Array ? data.length : -1, same];
  });
}

/** What a test sends through the program's standard input calls: the page as a person uses it. */
function driver(started: Started) {
  /** The field labelled `label` once it is shown (a route's page can still be loading when the route is). */
  const control = async (label: string) => {
    const find = () => {
      const named = [...document.querySelectorAll('label')].find((l) => live(l) && l.textContent?.trim() === label);
      return named ? (named.htmlFor ? document.getElementById(named.htmlFor) : named.querySelector('input')) : null;
    };
    const control = await waitFor(find);
    if (!control) throw new Error(`no field ${label}`);
    return control as HTMLInputElement;
  };
  return {
    route: () => [routeName(started), started.router.state.location.href],
    go: (to: string) => started.router.navigate({ to }),
    /** Resolves with the route once it is `name`, after its frame is drawn. */
    until: (name: string) =>
      new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`not ${name}: ${routeName(started)}`)), PAGE_WAIT_MS);
        const check = () => {
          if (started.router.state.status !== 'idle' || routeName(started) !== name) return;
          clearTimeout(timer);
          stop();
          requestAnimationFrame(() => resolve(routeName(started)));
        };
        const stop = started.router.subscribe('onResolved', check);
        check();
      }),
    async fill(label: string, value: string) {
      const input = await control(label);
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, value);
      input.dispatchEvent(new Event('input', { bubbles: true }));
    },
    async tick(label: string, checked: boolean) {
      const box = await control(label);
      if (box.checked !== checked) box.click();
    },
    /**
     * Clicks the button once it is shown and live (after 30 s, fails): signed-in
     * screens wait for the account's workspace, and the frame drawn meanwhile
     * is inert, as it is to a person's pointer.
     */
    async click(text: string) {
      const find = () => [...document.querySelectorAll('button')].find((b) => live(b) && b.textContent?.trim() === text);
      const button = await waitFor(find);
      if (!button) throw new Error(`no button ${text}`);
      button.click();
    },
    /** Signs out as a person does: the account menu, its sign-out entry, then the dialog's confirmation once enabled. */
    async signOut(account: string, logout: string) {
      const wait = async <T>(find: () => T | null | undefined, what: string): Promise<T> => {
        const found = await waitFor(find);
        if (!found) throw new Error(`no ${what}`);
        return found;
      };
      const accountButton = () => [...document.querySelectorAll<HTMLButtonElement>(`button[aria-label="${CSS.escape(account)}"]`)].find(live);
      (await wait(accountButton, account)).click();
      const entries = () => [...document.querySelectorAll<HTMLElement>('[role="menuitem"]')];
      (await wait(() => entries().find((e) => e.textContent?.trim() === logout), logout)).click();
      const confirm = () => [...document.querySelectorAll<HTMLButtonElement>('dialog button, [role="dialog"] button')].at(-1);
      (await wait(() => (confirm()?.disabled === false ? confirm() : null), 'sign-out confirmation')).click();
    },
    /** The page's text once it shows `expected` (or after 30 s). */
    async settled(expected: string) {
      const text = () => document.querySelector('main')?.textContent ?? '';
      await waitFor(() => text().includes(expected));
      return text();
    },
    /** A long binder in the binder column, scrolled: see long-binder.tsx. */
    longBinder: async (scenes: number, fraction: number) => (await import('./long-binder')).scrollLongBinder(scenes, fraction),
    /** Pastes a code into the code boxes, as from the clipboard. */
    paste(text: string) {
      const data = new DataTransfer();
      data.setData('text/plain', text);
      document.querySelector('.om-otp input')!.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    },
  };
}

/** The typing benchmark's yardstick: the bare editor, with no application started beside it. */
const BARE_EDITOR_LINK = 'ombrail://open/keybench-bare';
/** The scene-open benchmark's yardstick: a bare editor made on a text already held, likewise alone. */
const BARE_SCENE_LINK = 'ombrail://open/scene-open-bare';

async function main(): Promise<void> {
  // Asked before the application starts: started, it would sign in with the
  // account the keyring holds and sync it behind the yardstick's keys.
  const links = await call('plugin:deep-link|get_current').catch(() => []);
  if (Array.isArray(links) && links.includes(BARE_EDITOR_LINK)) {
    // Stays open: the typing benchmark types into it from outside.
    (await import('./keybench-bare')).runBareEditor();
    return;
  }
  if (Array.isArray(links) && links.includes(BARE_SCENE_LINK)) {
    // Stays open: the scene-open benchmark calls its `bare.open` from outside.
    const host = document.createElement('div');
    host.id = 'bare';
    // As in the benchmark's Chromium page: the yardstick is the same in both.
    host.style.cssText = 'position: absolute; top: 0; left: 0; width: 800px';
    document.body.replaceChildren(host);
    window.bare = { open: (await import('../../bench/scene-open/bare')).openBare };
    console.log('WINDOW bare-scene true');
    return;
  }
  const started = await startApp(document.getElementById('root'));
  const { platform, router, queryClient } = started;
  // Before the desktop bridge (loaded on demand) can take the link the program started with.
  const arrived = new Promise<DeepLink>((resolve) => platform.onDeepLink(resolve));
  router.subscribe('onResolved', () => report('route', [routeName(started), router.state.location.href]));
  await new Promise((resolve) => requestAnimationFrame(resolve));
  console.log(`BENCH first_frame_epoch_ms ${now().toFixed(3)}`);
  const link = await arrived;
  const task = link.kind === 'open' ? link.projectId : '';
  try {
    if (task === 'type' || task === 'read') {
      // Typing waits for the runner to close the window; reading reports, then closes it.
      const read = (await import('./typing')).runTyping(platform, queryClient, task);
      if (task === 'type') return;
      await read;
    } else if (task === 'bench') {
      // Stays open: the runner drives the large value's runs from outside.
      await (await import('./bench')).runBench();
      return;
    }
    else if (task === 'editor') await (await import('./editor-bench')).runEditorBench();
    else if (task === 'focusbench' || task === 'focusbench-bare') {
      document.body.replaceChildren();
      await (await import('./focus-bench')).runFocusBench(task === 'focusbench-bare');
    }
    else if (task === 'researchbench') await (await import('./research-bench')).runResearchBench();
    else if (task === 'check') await checks(started);
    else if (task === 'drive') {
      // Driven line by line from the test's standard input: stays open.
      Object.assign(window, { drive: driver(started) });
      report('driven', await resolved(started, true));
      return;
    }
    else if (task === 'route') {
      const landed = await resolved(started, true);
      await new Promise((resolve) => requestAnimationFrame(resolve));
      console.log(`BENCH landed_epoch_ms ${now().toFixed(3)}`);
      report('landed', landed);
      // A signed-in start lands on the last confirmed account at once: whether
      // it is open offline is known once the account look-up has ended.
      await lookUpEnded(queryClient);
      report('offline', isOfflineUser(queryClient.getQueryData(ME_KEY)));
      // What the start had to go on, for a run that lands otherwise than expected.
      const lookUp = queryClient.getQueryState(ME_KEY);
      report('account', {
        status: lookUp?.status ?? null,
        error: lookUp?.error ? String(lookUp.error) : null,
        user: queryClient.getQueryData(ME_KEY) ? 'known' : 'none',
        lastUserStored: localStorage.getItem(LAST_USER_KEY) !== null,
      });
    } else {
      await resolved(started, true);
      const next = resolved(started, false);
      followDeepLink(router, link);
      report('landed', [await next, router.state.location.href]);
    }
    report('done', true);
  } catch (error) {
    report('failed', String(error));
  }
  await call('plugin:window|destroy');
}

void main();
