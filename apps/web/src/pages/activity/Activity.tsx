import { placeholderPage } from '../placeholder';

export const ActivityPage = placeholderPage<{ projectId: string }>('ActivityPage');
