import { placeholderPage } from '../placeholder';

export const CorkboardPage = placeholderPage<{ projectId: string }>('CorkboardPage');
