import { placeholderPage } from '../placeholder';

export const VersionsPage = placeholderPage<{ projectId: string; nodeId: string }>('VersionsPage');
