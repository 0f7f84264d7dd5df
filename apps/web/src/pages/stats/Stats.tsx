import { placeholderPage } from '../placeholder';

export const StatsPage = placeholderPage<{ projectId?: string }>('StatsPage');
