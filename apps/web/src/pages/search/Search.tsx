import { placeholderPage } from '../placeholder';

export const SearchPage = placeholderPage<{ projectId: string; q?: string }>('SearchPage');
