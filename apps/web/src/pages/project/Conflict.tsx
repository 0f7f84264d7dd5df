import { placeholderPage } from '../placeholder';

export const ConflictPage = placeholderPage<{ projectId: string; conflictId: string }>('ConflictPage');
