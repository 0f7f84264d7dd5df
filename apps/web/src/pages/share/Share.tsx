import { placeholderPage } from '../placeholder';

export const SharePage = placeholderPage<{ projectId: string }>('SharePage');
