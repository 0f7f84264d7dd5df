import { placeholderPage } from '../placeholder';

export const PublicReadPage = placeholderPage<{ token: string }>('PublicReadPage');
