// One organisation service per signed-in workspace.
import { canEditStructure, dayAt, ProjectCollections, ProjectResearch, ProjectWorld, shiftDay, writingStats } from '@ombrail/core';
import type * as Y from 'yjs';
import { isOnline } from '../browser';
import { GlobalSearch, SearchManager } from '../search';
import { AssetsService } from './assets';
import { STATS_WINDOW_DAYS } from './constants';
import { WritingStatsSync } from './stats';
import type { OrganisationDeps, OrganisationRuntime, ProjectModels } from './types';

export function createOrganisation(deps: OrganisationDeps): OrganisationRuntime {
  const { storage, now, onError } = deps;
  const online = deps.online ?? isOnline;
  const models = new WeakMap<Y.Doc, ProjectModels>();
  const templated = new WeakSet<Y.Doc>();

  const modelsOf = (doc: Y.Doc): ProjectModels => {
    let found = models.get(doc);
    if (!found) {
      found = { world: new ProjectWorld(doc), research: new ProjectResearch(doc), collections: new ProjectCollections(doc) };
      models.set(doc, found);
    }
    return found;
  };

  const searches = new SearchManager({ storage, readStructure: deps.readStructure, readText: deps.readText, onError });
  const global = new GlobalSearch({ listProjects: deps.listProjects, readStructure: deps.readStructure, onError });

  const assets = new AssetsService({
    storage,
    api: deps.api,
    now,
    onError,
    online,
    async addWebSource(projectId, source) {
      let id: string | undefined;
      await deps.withStructure(projectId, (doc) => {
        id = modelsOf(doc).research.addSource(source);
      });
      return id as string;
    },
  });
  const stats = new WritingStatsSync({ storage, api: deps.api, now, onError, changed: deps.writingChanged });

  return {
    models: modelsOf,
    ensureTemplates(doc, language, projectId) {
      if (templated.has(doc)) return;
      // A reader's change would be held unsent for good, a proofreader's refused by the server.
      if (!canEditStructure(deps.roleOf(projectId))) return;
      templated.add(doc);
      modelsOf(doc).world.ensureDefaultTemplates(language);
    },
    openComments: (projectId, docId) => deps.openComments(projectId, docId),
    projectSearch: (projectId) => searches.acquire(projectId),
    globalSearch: () => global.acquire(),
    async writingStats(projectId) {
      const today = dayAt(now());
      const from = shiftDay(today, -(STATS_WINDOW_DAYS - 1));
      const [days, preferences, record] = await Promise.all([
        stats.days(from, today, projectId),
        deps.preferences(),
        projectId === undefined ? undefined : storage.getProject(projectId),
      ]);
      return writingStats({
        days,
        today,
        dailyGoal: preferences.dailyGoal,
        project: record ? { words: record.words, wordGoal: record.wordGoal, deadline: record.deadline } : undefined,
        weekStartsOn: 1,
      });
    },
    loadAsset: (assetId, projectId) => assets.load(assetId, projectId),
    upload: (projectId, file, kind) => assets.upload(projectId, file, kind),
    captureWeb: (projectId, url) => assets.captureWeb(projectId, url),
    async settled() {
      await Promise.all([searches.settled(), global.settled(), stats.settled(), assets.settled()]);
    },

    textChanged: (projectId, docId) => searches.textChanged(projectId, docId),
    structureChanged(projectId, isGlobal = true) {
      searches.structureChanged(projectId);
      if (isGlobal) global.invalidate();
    },
    async forgetProject(projectId) {
      await searches.forget(projectId);
      global.invalidate();
    },
    projectsChanged: () => global.invalidate(),
    cycleDone() {
      void stats.afterSync();
      assets.flushQueue().catch(onError);
    },
    async close() {
      global.close();
      await Promise.all([searches.close(), stats.settled(), assets.settled()]);
    },
  };
}
