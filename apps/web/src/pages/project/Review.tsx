import { placeholderPage } from '../placeholder';

export const ReviewPage = placeholderPage<{ projectId: string; nodeId: string }>('ReviewPage');
