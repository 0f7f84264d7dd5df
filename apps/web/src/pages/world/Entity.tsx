import { placeholderPage } from '../placeholder';

export const EntityPage = placeholderPage<{ projectId: string; entityId: string }>('EntityPage');
