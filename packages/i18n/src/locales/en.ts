// The English catalogue's files, one per namespace; the ui-* files together
// form the namespace `ui`, joined in this order.
import app from './en/app.json';
import common from './en/common.json';
import api from './en/api.json';
import auth from './en/auth.json';
import settings from './en/settings.json';
import library from './en/library.json';
import project from './en/project.json';
import offline from './en/offline.json';
import editor from './en/editor.json';
import sync from './en/sync.json';
import session from './en/session.json';
import plan from './en/plan.json';
import world from './en/world.json';
import research from './en/research.json';
import review from './en/review.json';
import search from './en/search.json';
import stats from './en/stats.json';
import collab from './en/collab.json';
import share from './en/share.json';
import invite from './en/invite.json';
import publicReading from './en/public.json';
import activity from './en/activity.json';
import notifications from './en/notifications.json';
import desktop from './en/desktop.json';
import uiBase from './en/ui-base.json';
import uiForms from './en/ui-forms.json';
import uiWriting from './en/ui-writing.json';
import uiOrganize from './en/ui-organize.json';
import uiStudio from './en/ui-studio.json';
import uiLayout from './en/ui-layout.json';
import uiTemplates from './en/ui-templates.json';
import type { CatalogueFiles } from './types';

export const EN: CatalogueFiles = {
  namespaces: {
    app,
    common,
    api,
    auth,
    settings,
    library,
    project,
    offline,
    editor,
    sync,
    session,
    plan,
    world,
    research,
    review,
    search,
    stats,
    collab,
    share,
    invite,
    public: publicReading,
    activity,
    notifications,
    desktop,
  },
  ui: [uiBase, uiForms, uiWriting, uiOrganize, uiStudio, uiLayout, uiTemplates],
};
