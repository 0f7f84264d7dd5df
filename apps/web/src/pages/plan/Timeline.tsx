import { placeholderPage } from '../placeholder';

export const TimelinePage = placeholderPage<{ projectId: string }>('TimelinePage');
