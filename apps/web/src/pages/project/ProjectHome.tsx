import { placeholderPage } from '../placeholder';

export const ProjectHomePage = placeholderPage<{ projectId: string }>('ProjectHomePage');
