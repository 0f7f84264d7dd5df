import type { ApiClient } from '@ombrail/api-client';
import type { QueryClient } from '@tanstack/react-query';
import {
  Outlet,
  createRootRouteWithContext,
  createRoute,
  createRouter,
  lazyRouteComponent,
  redirect,
  useParams,
  useSearch,
  type AnyRoute,
  type RouterHistory,
} from '@tanstack/react-router';
import type { ComponentType, ReactElement } from 'react';
import { ErrorScreen, NotFoundScreen, PendingScreen } from '../components/screens';
import { SignedInLayout } from './SignedInLayout';
import type { RouteParams } from '../lib/addresses';
import type { StartPlan } from '../lib/start';
import { preloadWorkspace } from '../lib/workspace';
import { LocaleSync } from '../lib/locale';
import { IS_DESKTOP } from '../lib/platform';
import { optionalString, parseSearch, safeRedirect, stringifySearch } from '../lib/search-params';
import { meQueryOptions } from '../lib/session';
import { ForgotPasswordPage } from '../pages/auth/ForgotPassword';
import { LoginPage } from '../pages/auth/Login';
import { MagicConsumePage } from '../pages/auth/MagicConsume';
import { MagicLinkSentPage } from '../pages/auth/MagicLinkSent';
import { RegisterPage } from '../pages/auth/Register';
import { ResetPasswordPage } from '../pages/auth/ResetPassword';
import { TwoFactorPage } from '../pages/auth/TwoFactor';
import { LibraryFrame } from '../pages/library/LibraryFrame';

export interface RouterContext {
  api: ApiClient;
  queryClient: QueryClient;
  /** The start's plan: what the page opens and loads ahead, and when. */
  start: StartPlan;
}

export const BASEPATH = IS_DESKTOP ? '/' : '/app';

type Search = Record<string, unknown>;
/** A route's search parameters are all optional: an address may leave any of them out. */
const optional =
  <T extends object>(read: (search: Search) => T) =>
  (search: Search): Partial<T> =>
    read(search);
const only = <T extends string>(value: unknown, allowed: readonly T[]): T | undefined =>
  allowed.includes(value as T) ? (value as T) : undefined;

/**
 * A page loaded on demand, given its props from the route. The wrapper
 * carries the module's preload, so that preloading the route (on intent)
 * loads the page and it never suspends at render.
 */
type Found = Record<string, string | undefined>;

function onDemand<Path extends string, P extends object>(
  load: () => Promise<Record<string, (props: P) => ReactElement>>,
  name: string,
  props: (params: RouteParams<Path>, search: Found) => P,
): { (): ReactElement; preload: () => Promise<void> } {
  const Page = lazyRouteComponent(load, name) as unknown as ComponentType<P> & { preload: () => Promise<void> };
  function RoutePage() {
    // The route matched `Path`, so every one of its parameters is there.
    const matched: object = useParams({ strict: false });
    const params = matched as RouteParams<Path>;
    const search = useSearch({ strict: false }) as Found;
    return <Page {...props(params, search)} />;
  }
  // The loader drops its own `preload` once loaded; a later preload loads again from the module cache.
  const loadPage = Page.preload;
  RoutePage.preload = () => loadPage();
  return RoutePage;
}

/** Starts loading the page module of the route `id` (a route without one: nothing). */
function preloadPage(id: string): void {
  const find = (route: AnyRoute): AnyRoute | undefined =>
    route.id === id ? route : Object.values((route.children ?? {}) as Record<string, AnyRoute>).reduce<AnyRoute | undefined>((found, child) => found ?? find(child), undefined);
  const component = find(routeTree)?.options.component as { preload?: () => Promise<void> } | undefined;
  // A preload only: the page loads again, and reports, when it is opened.
  component?.preload?.().catch(() => undefined);
}

const rootRoute = createRootRouteWithContext<RouterContext>()({
  component: () => (
    <>
      <LocaleSync />
      <Outlet />
    </>
  ),
  notFoundComponent: NotFoundScreen,
});

// Signed-out pages: a signed-in account goes home. An unreachable server
// still shows them (a failed look-up counts as nobody).
const guestRoute = createRoute({
  getParentRoute: () => rootRoute,
  id: 'guest',
  staticData: { name: 'guest' },
  async beforeLoad({ context }) {
    const user = await context.queryClient.ensureQueryData(meQueryOptions(context.api)).catch(() => null);
    if (user) throw redirect({ to: '/' });
  },
});

const loginRoute = createRoute({
  getParentRoute: () => guestRoute,
  path: 'login',
  staticData: { name: 'login' },
  validateSearch: optional((search: Search) => ({ redirect: safeRedirect(search['redirect']), oauth_error: optionalString(search['oauth_error']) })),
  component: function Login() {
    const search = loginRoute.useSearch();
    return <LoginPage redirect={search.redirect} oauthError={search.oauth_error} />;
  },
});

const registerRoute = createRoute({
  getParentRoute: () => guestRoute,
  path: 'register',
  staticData: { name: 'register' },
  validateSearch: optional((search: Search) => ({ redirect: safeRedirect(search['redirect']) })),
  component: function Register() {
    return <RegisterPage redirect={registerRoute.useSearch().redirect} />;
  },
});

const forgotRoute = createRoute({
  getParentRoute: () => guestRoute,
  path: 'forgot-password',
  staticData: { name: 'forgot' },
  component: ForgotPasswordPage,
});

const magicSentRoute = createRoute({
  getParentRoute: () => guestRoute,
  path: 'magic-link-sent',
  staticData: { name: 'magic sent' },
  component: MagicLinkSentPage,
});

const magicConsumeRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: 'auth/magic',
  staticData: { name: 'magic consume' },
  validateSearch: optional((search: Search) => ({ token: optionalString(search['token']) })),
  component: function MagicConsume() {
    return <MagicConsumePage token={magicConsumeRoute.useSearch().token} />;
  },
});

const twoFactorRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: 'auth/two-factor',
  staticData: { name: 'two-factor' },
  validateSearch: optional((search: Search) => ({ redirect: safeRedirect(search['redirect']), challenge: optionalString(search['challenge']) })),
  component: function TwoFactor() {
    const search = twoFactorRoute.useSearch();
    return <TwoFactorPage redirect={search.redirect} challenge={search.challenge} />;
  },
});

const resetRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: 'reset-password',
  staticData: { name: 'reset' },
  validateSearch: optional((search: Search) => ({ token: optionalString(search['token']), email: optionalString(search['email']) })),
  component: function Reset() {
    const search = resetRoute.useSearch();
    return <ResetPasswordPage token={search.token} email={search.email} />;
  },
});

const publicReadRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: 'read/$token',
  staticData: { name: 'public read' },
  component: onDemand<'read/$token', { token: string }>(() => import('../pages/public/PublicRead'), 'PublicReadPage', (params) => ({ token: params.token })),
});

const inviteRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: 'invite',
  staticData: { name: 'invite' },
  validateSearch: optional((search: Search) => ({ token: optionalString(search['token']) })),
  component: onDemand(() => import('../pages/invite/InviteAccept'), 'InviteAcceptPage', (_, search) => ({ token: search['token'] })),
});

// Signed-in pages: nobody signed in goes to sign-in and comes back; a failed
// look-up (the server unreachable and no recent account) is the error screen.
const authedRoute = createRoute({
  getParentRoute: () => rootRoute,
  id: 'authed',
  staticData: { name: 'authed' },
  async beforeLoad({ context, location, matches }) {
    // The page's module and the workspace's load while the account is looked up.
    preloadWorkspace(context.start);
    for (const match of matches) preloadPage(match.routeId);
    const user = await context.queryClient.ensureQueryData(meQueryOptions(context.api));
    if (!user) throw redirect({ to: '/login', search: { redirect: location.href } });
    return { user };
  },
  component: SignedInLayout,
  errorComponent: ErrorScreen,
});

const homeRoute = createRoute({
  getParentRoute: () => authedRoute,
  path: '/',
  staticData: { name: 'home', frame: LibraryFrame },
  validateSearch: optional((search: Search) => ({ email_verified: only(search['email_verified'], ['1', '0'] as const) })),
  // The page shows nothing before the workspace has opened: its module loads
  // with the workspace's, once the start's first screen is drawn. The loader
  // loads it, as the one that sees the start's plan (the router's context).
  loader: ({ context }) => context.start.afterFirstScreen(() => import('../pages/library/Library')).then((module) => module.LibraryPage),
  component: function Home() {
    const LibraryPage = homeRoute.useLoaderData();
    const emailVerified = homeRoute.useSearch().email_verified;
    return <LibraryPage {...(emailVerified !== undefined ? { emailVerified } : {})} />;
  },
  // The start's usual page: its frame shows at once while its module loads, and gives way as soon as it is there.
  pendingComponent: LibraryFrame,
  pendingMs: 0,
  pendingMinMs: 0,
});

const onboardingRoute = createRoute({
  getParentRoute: () => authedRoute,
  path: 'onboarding',
  staticData: { name: 'onboarding' },
  component: onDemand(() => import('../pages/library/Onboarding'), 'OnboardingPage', () => ({})),
});

const PROJECT_TYPES = ['novel', 'saga', 'essay', 'stories', 'scanned', 'blank'] as const;
const newProjectRoute = createRoute({
  getParentRoute: () => authedRoute,
  path: 'projects/new',
  staticData: { name: 'new project' },
  validateSearch: optional((search: Search) => ({ type: only(search['type'], PROJECT_TYPES) })),
  component: onDemand(() => import('../pages/library/NewProject'), 'NewProjectPage', (_, search) => ({ type: search['type'] })),
});

const projectRoute = createRoute({
  getParentRoute: () => authedRoute,
  path: 'p/$projectId',
  staticData: { name: 'project' },
});

function projectPage<const Path extends string, P extends object>(
  path: Path,
  name: string,
  load: () => Promise<Record<string, (props: P) => ReactElement>>,
  page: string,
  props: (params: RouteParams<`p/$projectId/${Path}`>, search: Found) => P,
  validateSearch?: (search: Search) => Found,
) {
  return createRoute({
    getParentRoute: () => projectRoute,
    path,
    staticData: { name },
    ...(validateSearch ? { validateSearch: optional(validateSearch) } : {}),
    component: onDemand<`p/$projectId/${Path}`, P>(load, page, props),
  });
}

/**
 * The plan views' filter keys, kept as the texts the address holds: the
 * pages read and check them themselves, so that a filter survives history
 * and copied links exactly as written.
 */
const PLAN_KEYS = ['status', 'label', 'pov', 'kw', 'entity', 'q', 'col'] as const;
type PlanAddressKeys = Partial<Record<(typeof PLAN_KEYS)[number], string>>;
function planAddress(search: Search): PlanAddressKeys {
  const out: PlanAddressKeys = {};
  for (const key of PLAN_KEYS) {
    const value = optionalString(search[key]);
    if (value !== undefined) out[key] = value;
  }
  return out;
}

const projectChildren = [
  projectPage('/', 'project home', () => import('../pages/project/home/ProjectHome'), 'ProjectHomePage', (p) => ({ projectId: p.projectId })),
  projectPage('n/$nodeId', 'node', () => import('../pages/project/editor/Editor'), 'EditorPage', (p) => ({ projectId: p.projectId, nodeId: p.nodeId })),
  projectPage('n/$nodeId/focus', 'focus', () => import('../pages/project/focus/Focus'), 'FocusPage', (p) => ({ projectId: p.projectId, nodeId: p.nodeId })),
  projectPage('n/$nodeId/versions', 'versions', () => import('../pages/project/versions/Versions'), 'VersionsPage', (p) => ({ projectId: p.projectId, nodeId: p.nodeId })),
  projectPage('n/$nodeId/review', 'review', () => import('../pages/project/review/Review'), 'ReviewPage', (p) => ({ projectId: p.projectId, nodeId: p.nodeId })),
  projectPage('conflicts/$conflictId', 'conflict', () => import('../pages/project/conflicts/Conflict'), 'ConflictPage', (p) => ({ projectId: p.projectId, conflictId: p.conflictId })),
  createRoute({
    getParentRoute: () => projectRoute,
    path: 'plan',
    staticData: { name: 'plan' },
    validateSearch: planAddress,
    beforeLoad: ({ params, search }) => {
      throw redirect({ to: '/p/$projectId/plan/cork', params: { projectId: params.projectId }, search });
    },
  }),
  projectPage('plan/cork', 'corkboard', () => import('../pages/plan/Corkboard'), 'CorkboardPage', (p) => ({ projectId: p.projectId }), planAddress),
  projectPage('plan/outline', 'outline', () => import('../pages/plan/Outliner'), 'OutlinerPage', (p) => ({ projectId: p.projectId }), planAddress),
  projectPage('plan/timeline', 'timeline', () => import('../pages/plan/Timeline'), 'TimelinePage', (p) => ({ projectId: p.projectId }), planAddress),
  projectPage('entities', 'entities', () => import('../pages/world/Entities'), 'EntitiesPage', (p) => ({ projectId: p.projectId })),
  projectPage('entities/$entityId', 'entity', () => import('../pages/world/Entity'), 'EntityPage', (p) => ({ projectId: p.projectId, entityId: p.entityId })),
  projectPage('research', 'research', () => import('../pages/research/Research'), 'ResearchPage', (p) => ({ projectId: p.projectId })),
  projectPage('research/$sourceId', 'source', () => import('../pages/research/Research'), 'ResearchPage', (p) => ({ projectId: p.projectId, sourceId: p.sourceId })),
  projectPage(
    'search',
    'search',
    () => import('../pages/search/Search'),
    'SearchPage',
    (p, s) => ({ projectId: p.projectId, q: s['q'] }),
    (search) => ({ q: optionalString(search['q']) }),
  ),
  projectPage('share', 'share', () => import('../pages/project/editor/Share'), 'SharePage', (p) => ({ projectId: p.projectId })),
  projectPage('activity', 'activity', () => import('../pages/activity/Activity'), 'ActivityPage', (p) => ({ projectId: p.projectId })),
];

const statsRoute = createRoute({
  getParentRoute: () => authedRoute,
  path: 'stats',
  staticData: { name: 'stats' },
  validateSearch: optional((search: Search) => ({ project: optionalString(search['project']) })),
  component: onDemand(() => import('../pages/stats/Stats'), 'StatsPage', (_, search) => ({ projectId: search['project'] })),
});

const notificationsRoute = createRoute({
  getParentRoute: () => authedRoute,
  path: 'notifications',
  staticData: { name: 'notifications' },
  component: onDemand(() => import('../pages/notifications/Notifications'), 'NotificationsPage', () => ({})),
});

const settingsRoute = createRoute({
  getParentRoute: () => authedRoute,
  path: 'settings',
  staticData: { name: 'settings' },
});

const settingsPage = <const Path extends string>(path: Path, name: string, load: () => Promise<Record<string, (props: object) => ReactElement>>, page: string) =>
  createRoute({
    getParentRoute: () => settingsRoute,
    path,
    staticData: { name },
    component: onDemand(load, page, () => ({})),
  });

const settingsChildren = [
  createRoute({
    getParentRoute: () => settingsRoute,
    path: '/',
    staticData: { name: 'settings index' },
    beforeLoad: () => {
      throw redirect({ to: '/settings/account' });
    },
  }),
  settingsPage('account', 'account', () => import('../pages/settings/Account'), 'SettingsAccountPage'),
  settingsPage('security', 'security', () => import('../pages/settings/Security'), 'SettingsSecurityPage'),
  settingsPage('writing', 'writing', () => import('../pages/settings/Writing'), 'SettingsWritingPage'),
  settingsPage('sync', 'sync', () => import('../pages/settings/Sync'), 'SettingsSyncPage'),
  settingsPage('desktop', 'desktop', () => import('../pages/settings/Desktop'), 'SettingsDesktopPage'),
];

export const routeTree = rootRoute.addChildren([
  guestRoute.addChildren([loginRoute, registerRoute, forgotRoute, magicSentRoute]),
  magicConsumeRoute,
  twoFactorRoute,
  resetRoute,
  publicReadRoute,
  inviteRoute,
  authedRoute.addChildren([
    homeRoute,
    onboardingRoute,
    newProjectRoute,
    projectRoute.addChildren(projectChildren),
    statsRoute,
    notificationsRoute,
    settingsRoute.addChildren(settingsChildren),
  ]),
]);

export function createAppRouter(context: RouterContext, history?: RouterHistory) {
  return createRouter({
    routeTree,
    context,
    basepath: BASEPATH,
    ...(history ? { history } : {}),
    parseSearch,
    stringifySearch,
    defaultPendingComponent: () => <PendingScreen />,
    defaultErrorComponent: ErrorScreen,
    defaultNotFoundComponent: NotFoundScreen,
    defaultPreload: 'intent',
    scrollRestoration: true,
  });
}

export type AppRouter = ReturnType<typeof createAppRouter>;

declare module '@tanstack/react-router' {
  interface Register {
    router: AppRouter;
  }
  /** What a navigation hands the next page without putting it in the address. */
  interface HistoryState {
    email?: string;
    versionId?: string;
    /** The editor takes the focus on arrival (a scene just created). */
    focusEditor?: boolean;
  }
  interface StaticDataRouteOption {
    /** The route's name, as the route table calls it. */
    name?: string;
    /** What the page shows while the account's local store opens: its own layout, nothing to act on yet. */
    frame?: ComponentType;
  }
}

/** Whether the router's current address is a signed-in page. */
/** Whether the router's location is the library's page. */
export function opensLibrary(router: AppRouter): boolean {
  return router.matchRoutes(router.state.location).at(-1)?.routeId === homeRoute.id;
}

export function opensSignedIn(router: AppRouter): boolean {
  return router.matchRoutes(router.state.location).some((match) => match.routeId === authedRoute.id);
}
