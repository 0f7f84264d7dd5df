import { CodedError } from '@ombrail/core';
import '@ombrail/tokens/tokens.css';
import '@ombrail/ui/ombrail.css';
import { createApiClient, type ApiClient, type User } from '@ombrail/api-client';
import { DEFAULT_LOCALE, createTranslator, loadMessages, negotiateLocale, warmFormatting } from '@ombrail/i18n';
import { createHashHistory, type RouterHistory } from '@tanstack/react-router';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App, createAppContext, type AppContext } from './App';
import { afterPaint, localStore, warmRendering } from './lib/browser';
import { fatalText, renderFatal } from './lib/fatal';
import { dropLastFrame, dropLastFrameOnceDrawn, lastFramePainted, lastFrameShown } from './lib/last-frame';
import { createLocaleStore, type LocaleStore } from './lib/locale';
import { IS_DESKTOP, webPlatform, type Platform } from './lib/platform';
import { browserServices, parseProviders } from './lib/services';
import { ME_KEY, createTokenStore, desktopDevice, openLastUser, readLastUser, withDeviceAuth } from './lib/session';
import { createStartPlan } from './lib/start';
import { preloadWorkspace, preopenWorkspace } from './lib/workspace';
import { applyTheme, readTheme } from './lib/theme';
import { opensLibrary, opensSignedIn } from './router';

const env = import.meta.env;

/** How long the first render waits for the library's shelves read ahead. */
const SHELVES_WAIT_MS = 60;

/** The account server's base address: a build setting, empty for the page's own origin. */
const API_BASE = env.VITE_API_BASE_URL ?? '';

/** The origin of the server's base address. */
function publicOriginOf(base: string): string {
  return new URL(base || '/', window.location.href).origin;
}

/** True for an address on the account server's origin (relative addresses are the page's own). */
function isServerAddress(url: string): boolean {
  try {
    return new URL(url, window.location.href).origin === publicOriginOf(API_BASE);
  } catch {
    // Not an address, so not the server’s.
    return false;
  }
}

/** Settles once the router's next route has resolved and a frame has been painted since: the start's first page is drawn. */
function firstPageDrawn(router: AppContext['router']): Promise<void> {
  return new Promise<void>((resolve) => {
    const stop = router.subscribe('onResolved', () => {
      stop();
      afterPaint(resolve);
    });
  });
}

export interface Started extends AppContext {
  platform: Platform;
  api: ApiClient;
  locale: LocaleStore;
}

async function desktopClient(
  locale: LocaleStore,
  opensStore: boolean,
): Promise<{ platform: Platform; api: ApiClient; signedIn: Promise<boolean> }> {
  const { createDesktopPlatform, keychain, loadStoreModule } = await import('./lib/platform/desktop');
  // Loaded ahead of need: a failure shows when the store is opened for real.
  if (opensStore) loadStoreModule().catch(() => undefined);
  let notices: Platform['notices'];
  const onPersistFailure = () => notices?.emit('session-not-saved');
  const tokens = createTokenStore(keychain, onPersistFailure);
  // The first route's account look-up needs the token: read the keyring
  // while the platform's own first call and the first render run (a failed
  // read answers null and is tried again at the next request).
  const token = tokens.get().catch(() => null);
  const platform = await createDesktopPlatform(publicOriginOf(API_BASE));
  notices = platform.notices;
  const client = createApiClient({ baseUrl: API_BASE, locale: locale.get, auth: { kind: 'token', getToken: tokens.get } });
  const os = platform.os === 'web' ? 'windows' : platform.os;
  const api = withDeviceAuth(client, {
    secrets: keychain,
    tokens,
    device: () => desktopDevice(os, platform.appVersion, locale.get()),
    onPersistFailure,
  });
  return { platform, api, signedIn: token.then((value) => value !== null) };
}

/** Theme, language, platform, server client, router; then the application. Any failure: the fatal screen. */
export async function startApp(root: HTMLElement | null): Promise<Started> {
  if (!root) throw new CodedError('root_missing', 'Élément #root introuvable');
  let locale: LocaleStore | undefined;
  try {
    await lastFramePainted();
    applyTheme(readTheme(localStore()));
    const language = negotiateLocale(navigator.languages);
    // The first screen's texts come beside the platform and the account.
    const texts = loadMessages(language);
    // Awaited before the first render; this keeps an early failure from counting as unhandled meanwhile.
    texts.catch(() => undefined);
    let accountTexts: Promise<unknown> = Promise.resolve();
    locale = createLocaleStore(language);
    const store = locale;
    let platform: Platform = webPlatform;
    let api: ApiClient;
    let history: RouterHistory | undefined;
    let signedIn: Promise<boolean> = Promise.resolve(false);
    const lastUser = readLastUser();
    if (IS_DESKTOP) {
      ({ platform, api, signedIn } = await desktopClient(store, lastUser !== null));
      history = createHashHistory();
    } else {
      api = createApiClient({ baseUrl: API_BASE, locale: store.get });
    }
    // What this start opens and loads ahead, and when: decided here, followed below it.
    const start = createStartPlan();
    const context = createAppContext(api, history, start);
    // A last confirmed account most likely opens signed in. On the library,
    // its shelves are drawn from the local store before the workspace's code
    // is loaded and run (the page has one thread, and that code is the
    // start's largest), unless the last start's picture shows them already;
    // elsewhere, and under a picture, that code loads while the keyring and
    // the texts answer.
    const onLibrary = opensLibrary(context.router);
    if (lastUser) {
      if (onLibrary && !lastFrameShown()) start.setFirstScreen(start.shelves.drawn);
      else preloadWorkspace(start);
    }
    // On the library, the last account's store opens and its shelves are read
    // while the keyring answers: the frame's first render then finds them.
    // Read only: nothing is drawn from them unless that account opens.
    const opensEarly = IS_DESKTOP && lastUser !== null && onLibrary;
    let shelves: Promise<unknown> = Promise.resolve();
    if (opensEarly) {
      preopenWorkspace(start, platform, lastUser.id);
      shelves = start.shelves.read(lastUser.id)?.shelves ?? shelves;
      // The engine compiles code on first use: the first screen's counts and
      // React's rendering are run once while the store opens on the native
      // side, not for the first time inside the first render.
      warmFormatting(language);
      warmRendering();
    }
    // A device holding no session opens signed out: the workspace's code,
    // of no use before a sign-in, loads once the first page (sign-in) is
    // drawn, not on the page's one thread while that page is built.
    if (IS_DESKTOP && !lastUser) {
      const drawn = firstPageDrawn(context.router);
      start.setFirstScreen(signedIn.then((held) => (held ? undefined : drawn)));
    }
    // A signed-in page paints its frame from local data first: on the last
    // confirmed account, which the server confirms meanwhile. On the web the
    // session cookie cannot be read, so a sign-in page keeps waiting for the
    // server rather than send a signed-out visitor home and back. Without a
    // last account there is none to open: the keyring's answer is then the
    // look-up's alone, which waits for it itself, and the page is built meanwhile.
    if (lastUser && (IS_DESKTOP ? await signedIn : opensSignedIn(context.router)) && openLastUser(context.queryClient, api)) {
      const last = context.queryClient.getQueryData<User | null>(ME_KEY);
      if (last) {
        // Its local store opens meanwhile, beside the account look-up and the
        // first render (on the desktop library, it opened above already). On
        // the library, its shelves are read from it at once: the first render
        // may find them there.
        if (!opensEarly) {
          preopenWorkspace(start, platform, last.id);
          if (onLibrary) start.shelves.read(last.id);
        }
        // The frame is drawn in the account's language from the first frame on.
        const own = last.locale;
        if (own !== language) accountTexts = loadMessages(own).then(() => store.set(own), () => undefined);
      }
    }
    // The first route's guards (the account look-up) start now and run while
    // the page renders; the router's own first load then finds them under way.
    void context.router.load();
    const providers = IS_DESKTOP ? [] : parseProviders(env.VITE_OAUTH_PROVIDERS ?? 'google,apple');
    const services = browserServices(api, providers, (url) => {
      // The account server's own addresses (a provider's start) come from the
      // build, not from data: the web page goes there itself, even when the
      // server is the page's own origin or plain http on this machine.
      if (!IS_DESKTOP && isServerAddress(url)) {
        window.location.assign(new URL(url, window.location.href).href);
        return;
      }
      platform.openExternal(url).catch(() => platform.notices?.emit('external-failed'));
    });
    await Promise.all([texts, accountTexts]);
    // The window keeps the menu bar's place from the start: the page is
    // drawn meanwhile and moves nothing when the bar arrives. The bridge,
    // once loaded, installs the bar again with its commands.
    platform.menu?.install(createTranslator(store.get()).t, () => undefined).catch(() => undefined);
    // A first render with the shelves spares drawing the frame twice; the wait
    // is short and capped. Under the last start's picture no frame is drawn,
    // and the first render is what starts opening the workspace: none then.
    if (!lastFrameShown()) await Promise.race([shelves, new Promise((resolve) => setTimeout(resolve, SHELVES_WAIT_MS))]);
    // The last frame's picture, drawn before this code ran, stays until the page is seen in its place.
    dropLastFrameOnceDrawn(root);
    createRoot(root).render(
      <StrictMode>
        <App services={services} locale={store} queryClient={context.queryClient} router={context.router} start={start} platform={platform} />
      </StrictMode>,
    );
    return { ...context, platform, api, locale: store };
  } catch (error) {
    console.error(error);
    dropLastFrame();
    renderFatal(root, fatalText(locale?.get() ?? DEFAULT_LOCALE), () => window.location.reload());
    throw error;
  }
}
