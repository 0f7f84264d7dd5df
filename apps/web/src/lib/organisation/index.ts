// Project models and comments, project files and web capture, and the
// writing statistics of every device, for the screens of one workspace.
export * from './constants';
export { AssetsService, type AssetsDeps, type LoadedAsset, type UploadFile, type UploadKind } from './assets';
export { CaptureOfflineError, cslDate, webCsl, type WebCapture } from './capture';
export { WritingStatsSync, cleanServerStats, statsKey, type ServerStats, type StatsDeps, type Totals, type TotalsByKey } from './stats';
export { createOrganisation } from './service';
export type { OpenComments, OrganisationDeps, OrganisationFactory, OrganisationRuntime, OrganisationService, ProjectModels } from './types';
