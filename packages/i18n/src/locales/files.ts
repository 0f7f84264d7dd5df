// The catalogue's files, one per namespace and language. The seven ui-* files
// together form the namespace `ui`.
import frApp from './fr/app.json';
import frCommon from './fr/common.json';
import frApi from './fr/api.json';
import frAuth from './fr/auth.json';
import frSettings from './fr/settings.json';
import frLibrary from './fr/library.json';
import frProject from './fr/project.json';
import frOffline from './fr/offline.json';
import frEditor from './fr/editor.json';
import frSync from './fr/sync.json';
import frSession from './fr/session.json';
import frPlan from './fr/plan.json';
import frWorld from './fr/world.json';
import frResearch from './fr/research.json';
import frReview from './fr/review.json';
import frSearch from './fr/search.json';
import frStats from './fr/stats.json';
import frCollab from './fr/collab.json';
import frShare from './fr/share.json';
import frInvite from './fr/invite.json';
import frPublic from './fr/public.json';
import frActivity from './fr/activity.json';
import frNotifications from './fr/notifications.json';
import frDesktop from './fr/desktop.json';
import frUiBase from './fr/ui-base.json';
import frUiForms from './fr/ui-forms.json';
import frUiWriting from './fr/ui-writing.json';
import frUiOrganize from './fr/ui-organize.json';
import frUiStudio from './fr/ui-studio.json';
import frUiLayout from './fr/ui-layout.json';
import frUiTemplates from './fr/ui-templates.json';
import enApp from './en/app.json';
import enCommon from './en/common.json';
import enApi from './en/api.json';
import enAuth from './en/auth.json';
import enSettings from './en/settings.json';
import enLibrary from './en/library.json';
import enProject from './en/project.json';
import enOffline from './en/offline.json';
import enEditor from './en/editor.json';
import enSync from './en/sync.json';
import enSession from './en/session.json';
import enPlan from './en/plan.json';
import enWorld from './en/world.json';
import enResearch from './en/research.json';
import enReview from './en/review.json';
import enSearch from './en/search.json';
import enStats from './en/stats.json';
import enCollab from './en/collab.json';
import enShare from './en/share.json';
import enInvite from './en/invite.json';
import enPublic from './en/public.json';
import enActivity from './en/activity.json';
import enNotifications from './en/notifications.json';
import enDesktop from './en/desktop.json';
import enUiBase from './en/ui-base.json';
import enUiForms from './en/ui-forms.json';
import enUiWriting from './en/ui-writing.json';
import enUiOrganize from './en/ui-organize.json';
import enUiStudio from './en/ui-studio.json';
import enUiLayout from './en/ui-layout.json';
import enUiTemplates from './en/ui-templates.json';

export const NAMESPACE_FILES = {
  fr: {
    app: frApp,
    common: frCommon,
    api: frApi,
    auth: frAuth,
    settings: frSettings,
    library: frLibrary,
    project: frProject,
    offline: frOffline,
    editor: frEditor,
    sync: frSync,
    session: frSession,
    plan: frPlan,
    world: frWorld,
    research: frResearch,
    review: frReview,
    search: frSearch,
    stats: frStats,
    collab: frCollab,
    share: frShare,
    invite: frInvite,
    public: frPublic,
    activity: frActivity,
    notifications: frNotifications,
    desktop: frDesktop,
  },
  en: {
    app: enApp,
    common: enCommon,
    api: enApi,
    auth: enAuth,
    settings: enSettings,
    library: enLibrary,
    project: enProject,
    offline: enOffline,
    editor: enEditor,
    sync: enSync,
    session: enSession,
    plan: enPlan,
    world: enWorld,
    research: enResearch,
    review: enReview,
    search: enSearch,
    stats: enStats,
    collab: enCollab,
    share: enShare,
    invite: enInvite,
    public: enPublic,
    activity: enActivity,
    notifications: enNotifications,
    desktop: enDesktop,
  },
} as const;

/** Joined in this order into the namespace `ui`. */
export const UI_FILES = {
  fr: [frUiBase, frUiForms, frUiWriting, frUiOrganize, frUiStudio, frUiLayout, frUiTemplates],
  en: [enUiBase, enUiForms, enUiWriting, enUiOrganize, enUiStudio, enUiLayout, enUiTemplates],
} as const;
