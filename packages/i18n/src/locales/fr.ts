// The French catalogue's files, one per namespace; the ui-* files together
// form the namespace `ui`, joined in this order.
import app from './fr/app.json';
import common from './fr/common.json';
import api from './fr/api.json';
import auth from './fr/auth.json';
import settings from './fr/settings.json';
import library from './fr/library.json';
import project from './fr/project.json';
import offline from './fr/offline.json';
import editor from './fr/editor.json';
import sync from './fr/sync.json';
import session from './fr/session.json';
import plan from './fr/plan.json';
import world from './fr/world.json';
import research from './fr/research.json';
import review from './fr/review.json';
import search from './fr/search.json';
import stats from './fr/stats.json';
import collab from './fr/collab.json';
import share from './fr/share.json';
import invite from './fr/invite.json';
import publicReading from './fr/public.json';
import activity from './fr/activity.json';
import notifications from './fr/notifications.json';
import desktop from './fr/desktop.json';
import uiBase from './fr/ui-base.json';
import uiForms from './fr/ui-forms.json';
import uiWriting from './fr/ui-writing.json';
import uiOrganize from './fr/ui-organize.json';
import uiStudio from './fr/ui-studio.json';
import uiLayout from './fr/ui-layout.json';
import uiTemplates from './fr/ui-templates.json';
import type { CatalogueFiles } from './types';

export const FR: CatalogueFiles = {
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
