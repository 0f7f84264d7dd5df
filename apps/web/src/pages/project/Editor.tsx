import { placeholderPage } from '../placeholder';

export const EditorPage = placeholderPage<{ projectId: string; nodeId: string }>('EditorPage');
