import { placeholderPage } from '../placeholder';

export const ResearchPage = placeholderPage<{ projectId: string; sourceId?: string }>('ResearchPage');
