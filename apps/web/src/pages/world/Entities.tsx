import { placeholderPage } from '../placeholder';

export const EntitiesPage = placeholderPage<{ projectId: string }>('EntitiesPage');
