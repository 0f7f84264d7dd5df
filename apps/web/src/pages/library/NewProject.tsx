import { placeholderPage } from '../placeholder';

export const NewProjectPage = placeholderPage<{ type?: string }>('NewProjectPage');
