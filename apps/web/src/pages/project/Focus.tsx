import { placeholderPage } from '../placeholder';

export const FocusPage = placeholderPage<{ projectId: string; nodeId: string }>('FocusPage');
